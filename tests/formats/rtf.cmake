limentor_test(test_formats_rtf
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RtfReaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RtfWriterTest.cpp
    LIBS limentor_formats)

limentor_test(formats_rtf_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RtfReaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RtfWriterTest.cpp
    LIBS limentor_formats)

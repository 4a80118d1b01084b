limentor_fuzz(fuzz_rtf SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rtf.cpp LIBS limentor_formats)

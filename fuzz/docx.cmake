limentor_fuzz(fuzz_docx SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_docx.cpp LIBS limentor_formats PkgConfig::LIBZIP)

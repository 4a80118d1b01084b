limentor_test(test_formats_docx
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DocxTemplateTest.cpp
    LIBS limentor_formats PkgConfig::LIBZIP)

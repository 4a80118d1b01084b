limentor_test(DocxTemplateTest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DocxTemplateTest.cpp
    LIBS limentor_formats PkgConfig::LIBZIP)

# Word documents: the package, the editing of the document and the print fill.
limentor_test(test_formats_docx
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DocxFixture.h ${CMAKE_CURRENT_LIST_DIR}/DocxPackageTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/WordDocumentTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DocxTemplateTest.cpp
    LIBS limentor_formats PkgConfig::LIBZIP)

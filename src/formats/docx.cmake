# Word documents (.docx): the package (zip) with its limits, the editing of
# the main document part, the conversion of other formats with LibreOffice,
# and the print template fill built on the three.
target_sources(limentor_formats PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DocxXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocxXml.h
    ${CMAKE_CURRENT_LIST_DIR}/DocxPackage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocxPackage.h
    ${CMAKE_CURRENT_LIST_DIR}/WordDocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WordDocument.h
    ${CMAKE_CURRENT_LIST_DIR}/WordEditor.h
    ${CMAKE_CURRENT_LIST_DIR}/WordBookmarks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WordTables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WordReport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocxConversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocxConversion.h
    ${CMAKE_CURRENT_LIST_DIR}/DocxTemplate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocxTemplate.h
)

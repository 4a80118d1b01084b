# Filling the print template (.docx): bookmarks and plan rows.
target_sources(limentor_formats PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DocxTemplate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocxTemplate.h
)

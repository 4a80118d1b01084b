# Excel 97-2003 workbook writer and the compound-file container it needs.
target_sources(limentor_formats PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CompoundFile.cpp ${CMAKE_CURRENT_LIST_DIR}/CompoundFile.h
    ${CMAKE_CURRENT_LIST_DIR}/XlsWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/XlsWriter.h
)

# RTF reading (instruction texts) and rich-text clipboard writing.
target_sources(limentor_formats PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/RtfReader.cpp ${CMAKE_CURRENT_LIST_DIR}/RtfReader.h
    ${CMAKE_CURRENT_LIST_DIR}/RichTextWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/RichTextWriter.h
)

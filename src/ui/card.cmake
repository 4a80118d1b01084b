# The information page: its date editor and the teacher card logic.
target_sources(limentor_ui PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/widgets/DateEdit.cpp ${CMAKE_CURRENT_SOURCE_DIR}/widgets/DateEdit.h)
target_link_libraries(limentor_ui PUBLIC limentor_card)

# The results page: the page binding, the plan grid's delegate and its
# check-combo editor, and the view of the teacher's progress, over the
# results logic.
target_sources(limentor_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PlanCheckCombo.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanCheckCombo.h
    ${CMAKE_CURRENT_LIST_DIR}/PlanDelegate.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanDelegate.h
    ${CMAKE_CURRENT_LIST_DIR}/ProgressView.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgressView.h
)
target_link_libraries(limentor_ui PUBLIC limentor_results)

# The results page: the page binding, the plan grid's delegate and its
# check-combo editor, and the view of the teacher's progress, over the
# results logic.
target_sources(limentor_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/results/PlanCheckCombo.cpp ${CMAKE_CURRENT_LIST_DIR}/results/PlanCheckCombo.h
    ${CMAKE_CURRENT_LIST_DIR}/results/PlanDelegate.cpp ${CMAKE_CURRENT_LIST_DIR}/results/PlanDelegate.h
    ${CMAKE_CURRENT_LIST_DIR}/results/ProgressView.cpp ${CMAKE_CURRENT_LIST_DIR}/results/ProgressView.h
)
target_link_libraries(limentor_ui PUBLIC limentor_results)

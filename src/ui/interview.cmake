# The interview page: its grid delegates and the interview logic.
target_sources(limentor_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/interview/InterviewGrid.cpp ${CMAKE_CURRENT_LIST_DIR}/interview/InterviewGrid.h)
target_link_libraries(limentor_ui PUBLIC limentor_interview)

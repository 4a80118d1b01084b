# The interview page: its grid delegates and the interview logic.
target_sources(limentor_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/InterviewGrid.cpp ${CMAKE_CURRENT_LIST_DIR}/InterviewGrid.h)
target_link_libraries(limentor_ui PUBLIC limentor_interview)

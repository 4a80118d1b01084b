# The interview page on real widgets, with the interview's fixture methodology.
limentor_test(test_ui_interview
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/InterviewPageTest.cpp ${CMAKE_CURRENT_LIST_DIR}/InterviewPageEndToEndTest.cpp
    LIBS limentor_ui limentor_interview_fixture)

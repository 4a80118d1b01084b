# The results page and printing on real widgets.
limentor_test(test_ui_results
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResultsPageTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ResultsPagePrintTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ResultsPageInputTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ResultsPageProgressTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ResultsPageFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/../results/ResultsFixture.h
    LIBS limentor_ui)

# Every write site of the pages made to fail at each step of a save.
limentor_test(test_ui_save_faults
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaveFaultTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ResultsPageFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/../results/ResultsFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/../statistics/StatisticsFixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../statistics/StatisticsFixtures.h
            ${CMAKE_CURRENT_LIST_DIR}/StatisticsPageFixture.h
    LIBS limentor_ui)

# The statistics page on real widgets.
limentor_test(test_ui_statistics
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StatisticsPageTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../statistics/StatisticsFixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../statistics/StatisticsFixtures.h
    LIBS limentor_ui)

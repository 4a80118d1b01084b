# Links planted in the program folder at the names the pages write.
limentor_test(test_ui_linked_files
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinkedFilesTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ResultsPageFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/InfoPageFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/../results/ResultsFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/../card/CardFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/../statistics/StatisticsFixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../statistics/StatisticsFixtures.h
            ${CMAKE_CURRENT_LIST_DIR}/StatisticsPageFixture.h
    LIBS limentor_ui)

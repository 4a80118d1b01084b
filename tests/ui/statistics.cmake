# The statistics page on real widgets.
limentor_test(test_ui_statistics
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StatisticsPageTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/StatisticsPageInputTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/StatisticsHandOverTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/StatisticsPageTestFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/../statistics/StatisticsFixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../statistics/StatisticsFixtures.h
    LIBS limentor_ui)
# Another copy of the program holding the register: the worker of the data tests.
target_compile_definitions(test_ui_statistics PRIVATE LIMENTOR_REGISTER_WORKER="$<TARGET_FILE:register_worker>")
add_dependencies(test_ui_statistics register_worker)
# The page's report: "Отчёт…", its save dialog and print preview, the period.
limentor_test(test_ui_statistics_report
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StatisticsReportTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../statistics/StatisticsFixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../statistics/StatisticsFixtures.h
    LIBS limentor_ui)

# The statistics page and its views. The charts, the program's drop-down and
# its check-list kind, and the table footers form a library of their own,
# which limentor-stats shares.
add_library(limentor_statistics_views STATIC
    ${CMAKE_CURRENT_LIST_DIR}/widgets/ComboBox.cpp ${CMAKE_CURRENT_LIST_DIR}/widgets/ComboBox.h
    ${CMAKE_CURRENT_LIST_DIR}/widgets/CheckCombo.cpp ${CMAKE_CURRENT_LIST_DIR}/widgets/CheckCombo.h
    ${CMAKE_CURRENT_LIST_DIR}/statistics/StatisticsCharts.cpp ${CMAKE_CURRENT_LIST_DIR}/statistics/StatisticsCharts.h
)
set_target_properties(limentor_statistics_views PROPERTIES AUTOMOC ON)
target_include_directories(limentor_statistics_views PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(limentor_statistics_views PUBLIC limentor_statistics Qt6::Widgets Qt6::Charts)
target_link_libraries(limentor_ui PUBLIC limentor_statistics limentor_statistics_views)
# The page's report: the period, "Отчёт…" and its print preview; saving and
# previewing a report, which the results page's teacher report shares.
target_sources(limentor_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/statistics/StatisticsReport.cpp ${CMAKE_CURRENT_LIST_DIR}/statistics/StatisticsReport.h
    ${CMAKE_CURRENT_LIST_DIR}/reports/ReportSaving.cpp ${CMAKE_CURRENT_LIST_DIR}/reports/ReportSaving.h)
target_link_libraries(limentor_ui PUBLIC limentor_reports)

# Statistics: the computation in process (Google Benchmark), and the
# limentor-stats comparison with libxml2 alone over 2,000 synthetic teachers
# (`cmake --build . --target bench_stats_runner`; use a Release build).
set(stats_generator ${CMAKE_CURRENT_LIST_DIR}/make_program_folder.py)

add_executable(bench_statistics ${CMAKE_CURRENT_LIST_DIR}/StatisticsBench.cpp)
target_link_libraries(bench_statistics PRIVATE limentor_statistics benchmark::benchmark)
target_compile_definitions(bench_statistics PRIVATE
    LIMENTOR_PYTHON="${bench_python}" LIMENTOR_BENCH_GENERATOR="${stats_generator}")

add_custom_target(bench_stats_runner
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/stats_runner_bench.sh $<TARGET_FILE:limentor-stats>
            ${CMAKE_BINARY_DIR}/stats-bench-folder 2000 5
    DEPENDS limentor-stats
    USES_TERMINAL
    COMMENT "limentor-stats against xmllint --noout over 2,000 teachers")

# The district report against the count alone over the same 2,000 teachers
# (`cmake --build . --target bench_report`; use a Release build).
add_custom_target(bench_report
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/report_bench.sh $<TARGET_FILE:limentor-stats>
            ${CMAKE_BINARY_DIR}/stats-bench-folder 2000 5
    DEPENDS limentor-stats
    USES_TERMINAL
    COMMENT "limentor-stats with --report against the count alone over 2,000 teachers")
# The statistics page with 2,000 teachers on the real window: entering it, the
# search and the count, with the longest block of the window thread.
if(TARGET limentor_ui)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    add_executable(bench_statistics_page ${CMAKE_CURRENT_LIST_DIR}/StatisticsPageBench.cpp)
    target_link_libraries(bench_statistics_page PRIVATE limentor_ui Qt6::Test)
    limentor_beside_charts(bench_statistics_page)
    target_compile_definitions(bench_statistics_page PRIVATE
        LIMENTOR_PYTHON="${stats_python}" LIMENTOR_BENCH_GENERATOR="${stats_generator}")
endif()

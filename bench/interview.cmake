# A block change of the interview on a large teacher file.
add_executable(bench_interview ${CMAKE_CURRENT_LIST_DIR}/InterviewBench.cpp)
target_link_libraries(bench_interview PRIVATE limentor_interview benchmark::benchmark)

# A block change of the interview on a large teacher file: the session alone
# (Google Benchmark), and the click on the real page against the parse floor.
add_executable(bench_interview ${CMAKE_CURRENT_LIST_DIR}/InterviewBench.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchTeacherFile.h)
target_link_libraries(bench_interview PRIVATE limentor_interview benchmark::benchmark)

if(TARGET limentor_ui)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    add_executable(bench_interview_page ${CMAKE_CURRENT_LIST_DIR}/InterviewPageBench.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/BenchTeacherFile.h)
    target_link_libraries(bench_interview_page PRIVATE limentor_ui Qt6::Test PkgConfig::LIBXML2)
endif()

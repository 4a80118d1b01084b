# Filling the print template: a bookmark inside a run of very many children,
# at two sizes, to show that the time grows linearly with the run.
add_executable(bench_docx ${CMAKE_CURRENT_LIST_DIR}/DocxBench.cpp)
target_link_libraries(bench_docx PRIVATE limentor_formats benchmark::benchmark)
target_compile_definitions(bench_docx PRIVATE
    LIMENTOR_PYTHON="${bench_python}"
    LIMENTOR_TEMPLATE_TOOL="${CMAKE_SOURCE_DIR}/tools/make_plan_template.py")

# Filling the print template: a bookmark inside a run of very many children,
# at two sizes, to show that the time grows linearly with the run.
set(docx_python "${LIMENTOR_PYTHON}")
if(NOT docx_python)
    set(docx_python /usr/bin/python3)
endif()
add_executable(bench_docx ${CMAKE_CURRENT_LIST_DIR}/DocxBench.cpp)
target_link_libraries(bench_docx PRIVATE limentor_formats benchmark::benchmark)
target_compile_definitions(bench_docx PRIVATE
    LIMENTOR_PYTHON="${docx_python}"
    LIMENTOR_TEMPLATE_TOOL="${CMAKE_SOURCE_DIR}/tools/make_plan_template.py")

# Start-up: the program's first frame against a bare QMainWindow program's,
# both started as processes (bench_startup drives them; Linux).
if(TARGET limentor_ui AND UNIX)
    add_executable(limentor-startup-probe ${CMAKE_CURRENT_LIST_DIR}/StartupProbe.cpp ${CMAKE_CURRENT_LIST_DIR}/FirstFrame.h)
    target_link_libraries(limentor-startup-probe PRIVATE limentor_ui)
    target_compile_definitions(limentor-startup-probe PRIVATE LIMENTOR_APP_ID="${LIMENTOR_APP_ID}")
    add_executable(bare-window-probe ${CMAKE_CURRENT_LIST_DIR}/BareWindowProbe.cpp ${CMAKE_CURRENT_LIST_DIR}/FirstFrame.h)
    target_link_libraries(bare-window-probe PRIVATE Qt6::Widgets)
    add_executable(label-window-probe ${CMAKE_CURRENT_LIST_DIR}/LabelWindowProbe.cpp ${CMAKE_CURRENT_LIST_DIR}/FirstFrame.h)
    target_link_libraries(label-window-probe PRIVATE Qt6::Widgets)
    add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
    target_compile_definitions(bench_startup PRIVATE
        LIMENTOR_STARTUP_PROBE="$<TARGET_FILE:limentor-startup-probe>"
        LIMENTOR_BARE_PROBE="$<TARGET_FILE:bare-window-probe>"
        LIMENTOR_LABEL_PROBE="$<TARGET_FILE:label-window-probe>"
        LIMENTOR_PROGRAM_DIR="${LIMENTOR_PROGRAM_DIR}")
    add_dependencies(bench_startup limentor-startup-probe bare-window-probe label-window-probe)
    if(TARGET stage_program)
        add_dependencies(bench_startup stage_program)
    endif()
endif()

# The data-files layer: everything the program reads from files a user can edit.
limentor_fuzz(fuzz_teacher_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_teacher_file.cpp LIBS limentor_data)
limentor_fuzz(fuzz_lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_lists.cpp LIBS limentor_data)
limentor_fuzz(fuzz_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ini.cpp LIBS limentor_data)
limentor_fuzz(fuzz_shortcuts SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_shortcuts.cpp LIBS limentor_data)

# The information page on real widgets.
limentor_test(test_ui_card
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/InfoPageTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/InfoPageDateEditTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/InfoPageLayoutTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/InfoPageKeyboardTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/InfoPageFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/../card/CardFixture.h
    LIBS limentor_ui)

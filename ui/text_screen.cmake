# The console's user-interface toolkit: text screen and keys, windows and
# menu bar, field editor, lists and dialogs, help.
list(APPEND folder_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/keys.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/text_screen.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/field_editor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/list_cursor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pick_list.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dialogs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/help.cpp)
list(APPEND folder_libs dimoria_data dimoria_platform)

dimoria_test(ui_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/keys_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/text_screen_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/field_editor_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/list_cursor_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/dialogs_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/help_test.cpp
  LIBS dimoria_ui)

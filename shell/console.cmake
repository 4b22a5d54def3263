# The console: the shell library (command line, title, start-up, main
# menu, shut-down) and the `dimoria` executable.
add_library(dimoria_shell STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/command_line.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/typed_words.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/main_menu.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/main_menu_ui.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/title_screen.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/startup_steps.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/console.cpp)
target_link_libraries(dimoria_shell PUBLIC dimoria_disk dimoria_cue dimoria_control dimoria_ui
  dimoria_engine dimoria_data dimoria_platform Threads::Threads)

add_executable(dimoria ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(dimoria PRIVATE dimoria_shell)

dimoria_test(shell_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/command_line_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/typed_words_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/main_menu_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/startup_steps_test.cpp
  LIBS dimoria_shell)

# The fixture show of the console's tests, and a tool that writes it for
# the end-to-end scripts.
add_library(dimoria_console_fixture STATIC ${CMAKE_CURRENT_SOURCE_DIR}/console_test_support.cpp)
target_link_libraries(dimoria_console_fixture PUBLIC dimoria_disk dimoria_data dimoria_platform)
add_executable(dimoria-fixture-show ${CMAKE_CURRENT_SOURCE_DIR}/console_fixture_main.cpp)
target_link_libraries(dimoria-fixture-show PRIVATE dimoria_console_fixture)

dimoria_test(console_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/console_test.cpp
  LIBS dimoria_shell dimoria_console_fixture)

# The console on the real terminal, through tmux.
foreach(e2e_case fresh switches run sacn utility nodir sigterm contacts)
  add_test(NAME console_e2e_${e2e_case}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/console_e2e.sh $<TARGET_FILE:dimoria>
      $<TARGET_FILE:dimoria-fixture-show> ${e2e_case})
  set_tests_properties(console_e2e_${e2e_case} PROPERTIES LABELS "e2e" TIMEOUT 120)
endforeach()
set_tests_properties(console_e2e_sacn PROPERTIES RESOURCE_LOCK sacn_port_5568)

# The weekly timer wired into the console (after console.cmake, which makes
# dimoria_shell), its headless tests and its end-to-end cases through tmux.
target_sources(dimoria_shell PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/timer_wiring.cpp)

dimoria_test(timer_wiring_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timer_wiring_test.cpp
  LIBS dimoria_shell dimoria_console_fixture)

foreach(e2e_case editor autostart)
  add_test(NAME timer_e2e_${e2e_case}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/timer_e2e.sh $<TARGET_FILE:dimoria>
      $<TARGET_FILE:dimoria-fixture-show> ${e2e_case})
  set_tests_properties(timer_e2e_${e2e_case} PROPERTIES LABELS "e2e" TIMEOUT 120)
endforeach()

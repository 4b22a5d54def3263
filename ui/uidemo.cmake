# The terminal demo and its end-to-end tests through tmux.
add_executable(uidemo ${CMAKE_CURRENT_SOURCE_DIR}/uidemo.cpp)
target_link_libraries(uidemo PRIVATE dimoria_ui)

foreach(e2e_case layout keys hold fatal exit_restores sigterm_restores)
  add_test(NAME uidemo_e2e_${e2e_case}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/uidemo_e2e.sh $<TARGET_FILE:uidemo> ${e2e_case})
  set_tests_properties(uidemo_e2e_${e2e_case} PROPERTIES LABELS "e2e" TIMEOUT 120)
endforeach()

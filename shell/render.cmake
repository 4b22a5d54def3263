# The headless renderer: argument parsing and the run loop in a library of
# their own, the executable around them.
add_library(dimoria_render STATIC ${CMAKE_CURRENT_SOURCE_DIR}/render.cpp)
target_link_libraries(dimoria_render PUBLIC dimoria_control)

# The executable loads the data files; it is built once the data files,
# the show directory and the Linux clock are in the tree.
if(EXISTS ${CMAKE_SOURCE_DIR}/data/data_files.cpp AND
   EXISTS ${CMAKE_SOURCE_DIR}/platform/show_directory.h AND
   EXISTS ${CMAKE_SOURCE_DIR}/platform/linux_clock.h)
  add_executable(dimoria-render ${CMAKE_CURRENT_SOURCE_DIR}/render_main.cpp)
  target_link_libraries(dimoria-render PRIVATE dimoria_render dimoria_data dimoria_platform)
  set(render_exe_defs DIMORIA_RENDER_PATH="$<TARGET_FILE:dimoria-render>")
endif()

dimoria_test(render_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/render_test.cpp LIBS dimoria_render)
if(render_exe_defs)
  target_compile_definitions(render_tests PRIVATE ${render_exe_defs})
  add_dependencies(render_tests dimoria-render)
endif()

# Aggregate targets: the ThreadSanitizer build builds only `tsan_tests`, the
# libFuzzer build only `fuzz_targets`.
if(NOT TARGET tsan_tests)
  add_custom_target(tsan_tests)
  add_custom_target(fuzz_targets)
endif()
set_property(GLOBAL PROPERTY DIMORIA_FUZZERS "")

# dimoria_test(NAME SOURCES... LIBS lib... [LABELS label...])
# One GoogleTest executable; every test case becomes a CTest test.
function(dimoria_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set(labels ${T_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  # gtest_discover_tests passes properties through unescaped: one label only.
  list(LENGTH labels label_count)
  if(label_count GREATER 1)
    message(FATAL_ERROR "dimoria_test(${name}): give one label, not ${labels}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${labels}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
  if("tsan" IN_LIST labels)
    add_dependencies(tsan_tests ${name})
  endif()
endfunction()

# dimoria_fuzz(NAME SOURCE LIBS lib...)
# SOURCE defines LLVMFuzzerTestOneInput. With clang and DIMORIA_LIBFUZZER it
# becomes a libFuzzer executable; otherwise a CTest test that replays a fixed
# number of pseudo-random inputs through the same entry point.
function(dimoria_fuzz name source)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  if(DIMORIA_LIBFUZZER AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
    add_dependencies(fuzz_targets ${name})
    set_property(GLOBAL APPEND PROPERTY DIMORIA_FUZZERS "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  else()
    add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
    add_test(NAME ${name} COMMAND ${name} 20000)
    set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 600)
  endif()
endfunction()

# dimoria_folder(LIBRARY [SOURCES...] [LIBS...])
# Builds a folder's library from its own sources plus what the topic files
# of the folder (<folder>/*.cmake) append to `folder_sources` and
# `folder_libs`. Topic files also declare their tests; tests may link the
# library by name before it exists.
macro(dimoria_folder library)
  cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
  set(folder_sources ${D_SOURCES})
  set(folder_libs ${D_LIBS})
  file(GLOB parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(part IN LISTS parts)
    include(${part})
  endforeach()
  if(folder_sources)
    add_library(${library} STATIC ${folder_sources})
    target_link_libraries(${library} PUBLIC ${folder_libs} Threads::Threads)
  endif()
endmacro()

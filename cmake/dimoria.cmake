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

# dimoria_library(NAME FOLDER path SOURCES... [LIBS lib...])
# A folder's static library. Its headers are reachable as "<path>/x.h" only
# through a staging include directory that holds one link to the folder, so
# a target sees exactly the folders it links: an include of a folder that is
# not linked fails to compile. LIBS are the folders below this one.
function(dimoria_library name)
  cmake_parse_arguments(L "" "FOLDER" "SOURCES;LIBS" ${ARGN})
  set(stage ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${stage}/${L_FOLDER} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${stage}/${L_FOLDER})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${L_FOLDER} ${stage}/${L_FOLDER} SYMBOLIC)
  endif()
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${stage})
    target_link_libraries(${name} PUBLIC ${L_LIBS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${stage})
    target_link_libraries(${name} INTERFACE ${L_LIBS} Threads::Threads)
  endif()
endfunction()

# dimoria_e2e(SCRIPT [ARGS arg...] [TIMEOUT seconds] [SKIP_RETURN_CODE code])
# One CTest test per case of tests/e2e/SCRIPT.sh, named SCRIPT_<case> and
# labelled e2e, running `bash SCRIPT.sh ARGS... <case>`. The cases are the
# ones the script prints for --cases (tests/e2e/cases.sh): a case added to
# the script is registered at the next configure, which an edit of the
# script starts by itself.
function(dimoria_e2e script)
  cmake_parse_arguments(E "" "TIMEOUT;SKIP_RETURN_CODE" "ARGS" ${ARGN})
  set(path ${CMAKE_SOURCE_DIR}/tests/e2e/${script}.sh)
  execute_process(COMMAND bash ${path} --cases
    OUTPUT_VARIABLE cases RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR cases STREQUAL "")
    message(FATAL_ERROR "dimoria_e2e(${script}): `${path} --cases` lists no cases")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  set(timeout 120)
  if(E_TIMEOUT)
    set(timeout ${E_TIMEOUT})
  endif()
  string(REPLACE "\n" ";" cases "${cases}")
  foreach(case_name IN LISTS cases)
    add_test(NAME ${script}_${case_name} COMMAND bash ${path} ${E_ARGS} ${case_name})
    set_tests_properties(${script}_${case_name} PROPERTIES LABELS "e2e" TIMEOUT ${timeout})
    if(DEFINED E_SKIP_RETURN_CODE)
      set_tests_properties(${script}_${case_name} PROPERTIES SKIP_RETURN_CODE ${E_SKIP_RETURN_CODE})
    endif()
  endforeach()
endfunction()

add_executable(dimoria-tickstat ${CMAKE_CURRENT_SOURCE_DIR}/tickstat_main.cpp)
target_link_libraries(dimoria-tickstat PRIVATE dimoria_engine dimoria_platform)

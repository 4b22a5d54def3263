list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/outside_equipment.cpp)
list(APPEND folder_libs dimoria_platform dimoria_data)

dimoria_test(outside_equipment_tests SOURCES outside_equipment_test.cpp
  LIBS dimoria_control dimoria_platform_testkit)

dimoria_fuzz(outside_equipment_fuzz outside_equipment_fuzz.cpp LIBS dimoria_control)

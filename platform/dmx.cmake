# Network DMX transports (sACN, Art-Net, OLA), the board factory and the OSC
# contact source.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OLA REQUIRED IMPORTED_TARGET libola)
pkg_check_modules(LIBLO REQUIRED IMPORTED_TARGET liblo)

list(APPEND folder_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/udp_socket.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/net_board.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sacn.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/artnet.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ola_board.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/osc_contacts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/board_factory.cpp)
list(APPEND folder_libs PkgConfig::OLA PkgConfig::LIBLO)

# Codecs and merge rules alone, no sockets.
dimoria_test(dmx_codec_tests
  SOURCES sacn_test.cpp artnet_test.cpp osc_contacts_test.cpp net_board_test.cpp
  LIBS dimoria_platform)
# Transports over loopback, with tshark, olad and oscsend as peers; they run
# threads, so they also run under ThreadSanitizer.
dimoria_test(dmx_peer_tests
  SOURCES dmx_peer_test.cpp ola_board_test.cpp board_factory_test.cpp dmx_test_support.cpp
  LIBS dimoria_platform
  LABELS tsan)

dimoria_fuzz(sacn_parse_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/sacn_fuzz.cpp LIBS dimoria_platform)
dimoria_fuzz(artnet_parse_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/artnet_fuzz.cpp LIBS dimoria_platform)
dimoria_fuzz(osc_contact_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/osc_contacts_fuzz.cpp LIBS dimoria_platform)

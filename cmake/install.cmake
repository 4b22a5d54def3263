# What `cmake --install` puts on a machine and what the .deb holds: the
# executables (never the tests, benchmarks or fuzzers), the example
# configuration, the guide and the README under share/doc, the man pages,
# the systemd unit and the user it runs as.
include(GNUInstallDirs)

install(TARGETS dimoria dimoria-render dimoria-tickstat dimoria-fixture-show
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/dimoria.toml.example docs/guide.md README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/man/dimoria.1 docs/man/dimoria-render.1 docs/man/dimoria-tickstat.1
    docs/man/dimoria-fixture-show.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES dist/dimoria.sysusers DESTINATION lib/sysusers.d RENAME dimoria.conf)

# The unit names the executable where this installation puts it; the
# prefix is only known at install time (CPack installs under /usr).
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  file(READ \"${CMAKE_SOURCE_DIR}/dist/dimoria.service.in\" unit)
  string(REPLACE \"@BINDIR@\" \"\${prefix}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
  set(target \"\$ENV{DESTDIR}\${prefix}/lib/systemd/system/dimoria.service\")
  message(STATUS \"Installing: \${target}\")
  file(WRITE \"\${target}\" \"\${unit}\")
")

set(CPACK_PACKAGE_NAME dimoria)
set(CPACK_PACKAGE_VENDOR "Dimoria")
set(CPACK_PACKAGE_CONTACT "Dimoria maintainers <dimoria@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stand-alone stage-lighting console for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
  "Scenes, chases, time-coded cue programs with MIDI, MMC, laser-disc and\n RS-232 cues, a weekly timer and contact inputs, played on a 50 Hz tick\n and sent as DMX over sACN, Art-Net or OLA.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The runtime dependencies come from the libraries the executables link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package carries the programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unifont")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ola, liblo-tools")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/dist/postinst)
include(CPack)

add_test(NAME install_check
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_check PROPERTIES LABELS "e2e" TIMEOUT 120 SKIP_RETURN_CODE 77)

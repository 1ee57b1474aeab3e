# The documents that go with the program (manual page, copyright file,
# changelog), install rules, the Debian package, and the tests of the manual
# page, the changelog, the package and the source checks.

include(GNUInstallDirs)

set(SIGDOTS_PACKAGE_MAINTAINER "sigdots authors <sigdots@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

# The documents that go with the program, made in the build directory. The
# project version reaches them from here: the manual page's header through
# configure_file, the changelog through its generator, which also stops the
# build when CHANGELOG.md has no entry for this version.
set(sigdots_doc_dir ${PROJECT_BINARY_DIR}/documents)
set(sigdots_manual_page ${sigdots_doc_dir}/sigdots.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/sigdots.1.in ${sigdots_manual_page} @ONLY)

# Installed pages and changelogs are compressed the way Debian wants them:
# with gzip's best compression and without a file name or time stamp, so
# that the same sources give the same files.
find_program(SIGDOTS_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${sigdots_manual_page}.gz
  COMMAND ${SIGDOTS_GZIP} -9nkf ${sigdots_manual_page}
  DEPENDS ${sigdots_manual_page}
  VERBATIM)
add_custom_command(OUTPUT ${sigdots_doc_dir}/changelog.gz
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    ${PROJECT_NAME} ${PROJECT_VERSION} ${SIGDOTS_PACKAGE_MAINTAINER} ${sigdots_doc_dir}/changelog
  COMMAND ${SIGDOTS_GZIP} -9nkf ${sigdots_doc_dir}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.sh
  VERBATIM)
add_custom_command(OUTPUT ${sigdots_doc_dir}/copyright
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/debian-copyright.sh ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_NAME} ${sigdots_doc_dir}/copyright
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/debian-copyright.sh
  VERBATIM)
add_custom_target(sigdots_documents ALL DEPENDS ${sigdots_manual_page}.gz
  ${sigdots_doc_dir}/changelog.gz ${sigdots_doc_dir}/copyright)

# `cmake --install` and the package hold the same files, the compressed
# manual page among them: cpack builds the package from these rules, and man
# reads compressed pages wherever the tree is installed.
install(TARGETS sigdots RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${sigdots_manual_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${sigdots_doc_dir}/copyright ${sigdots_doc_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `cpack -G DEB` in the build directory. The dependencies come from
# dpkg-shlibdeps (package dpkg-dev), which reads them off the linked
# libraries: libxcb's, libwayland-client's, libdecor's and libxkbcommon's
# runtime packages and the C and C++ runtimes.
find_program(SIGDOTS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT SIGDOTS_DPKG_SHLIBDEPS)
  message(WARNING "dpkg-shlibdeps (package dpkg-dev) not found: "
    "a Debian package built now would declare no dependencies")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "sigdots")
set(CPACK_PACKAGE_CONTACT "${SIGDOTS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dot plot of a series of sample values")
# Debian wants the lines of the long description short; CPack keeps the breaks.
set(CPACK_PACKAGE_DESCRIPTION [=[
sigdots reads sample values from sigdots.txt in the working directory
and shows them as white dots over a blue grid in a 640x480, 16-colour
window until a key is pressed or the window is closed.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SIGDOTS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without libdecor's plugin a Wayland desktop that leaves the title bar to
# its clients (GNOME, weston) shows the window with none: no close button.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libdecor-0-plugin-1-cairo)
include(CPack)

if(SIGDOTS_BUILD_TESTS)
  add_test(NAME manual_page_mandoc_lint COMMAND mandoc -T lint ${sigdots_manual_page})
  # groff exits 0 on warnings, so any text it writes fails the test.
  add_test(NAME manual_page_groff_warnings COMMAND groff -ww -man -z ${sigdots_manual_page})
  set_tests_properties(manual_page_groff_warnings PROPERTIES FAIL_REGULAR_EXPRESSION ".")

  # The build's own changelog shows that the generator takes a version with
  # an entry; this one, that it refuses a version without one.
  add_test(NAME changelog_without_version_entry
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
      ${PROJECT_NAME} 0.0.0 ${SIGDOTS_PACKAGE_MAINTAINER} ${PROJECT_BINARY_DIR}/changelog-0.0.0)
  set_tests_properties(changelog_without_version_entry PROPERTIES
    PASS_REGULAR_EXPRESSION "CHANGELOG.md: no entry for version 0\\.0\\.0: the newest is for ${PROJECT_VERSION}")

  add_test(NAME package_and_install
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-package.sh ${PROJECT_BINARY_DIR})
  add_test(NAME source_tools
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-tools.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(package_and_install source_tools PROPERTIES TIMEOUT 900)
endif()

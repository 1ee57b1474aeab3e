# Install rules, the Debian package, and the tests of the manual page, the
# package and the source checks.

include(GNUInstallDirs)

set(sigdots_manual_page ${PROJECT_SOURCE_DIR}/docs/sigdots.1)

install(TARGETS sigdots RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${sigdots_manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# `cpack -G DEB` in the build directory. The dependencies come from
# dpkg-shlibdeps (package dpkg-dev), which reads them off the linked
# libraries: SDL2's runtime package and the C and C++ runtimes.
find_program(SIGDOTS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT SIGDOTS_DPKG_SHLIBDEPS)
  message(WARNING "dpkg-shlibdeps (package dpkg-dev) not found: "
    "a Debian package built now would declare no dependencies")
endif()

set(SIGDOTS_PACKAGE_MAINTAINER "sigdots maintainers <sigdots@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sigdots)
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
include(CPack)

if(SIGDOTS_BUILD_TESTS)
  add_test(NAME manual_page_mandoc_lint COMMAND mandoc -T lint ${sigdots_manual_page})
  # groff exits 0 on warnings, so any text it writes fails the test.
  add_test(NAME manual_page_groff_warnings COMMAND groff -ww -man -z ${sigdots_manual_page})
  set_tests_properties(manual_page_groff_warnings PROPERTIES FAIL_REGULAR_EXPRESSION ".")

  add_test(NAME package_and_install
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-package.sh ${PROJECT_BINARY_DIR})
  add_test(NAME source_tools
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-tools.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(package_and_install source_tools PROPERTIES TIMEOUT 900)
endif()

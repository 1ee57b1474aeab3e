# `cpack` in the Windows build: a ZIP with the program, SDL2.dll, the
# licence texts of both, the README and the example series.

install(TARGETS sigdots RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:SDL2::SDL2> DESTINATION .)
# Explorer starts a program in its own folder: with the example beside it,
# a double-click on the unzipped program shows a plot, not the report of a
# missing sigdots.txt in a console that closes with it.
install(FILES ${PROJECT_SOURCE_DIR}/examples/sigdots.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# SDL2's own build installs its licence beside its library.
find_file(SIGDOTS_SDL2_LICENSE LICENSE.txt PATH_SUFFIXES share/licenses/SDL2 REQUIRED)
install(FILES ${SIGDOTS_SDL2_LICENSE} DESTINATION . RENAME LICENSE-SDL2.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "sigdots")
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(SIGDOTS_BUILD_TESTS)
  add_test(NAME windows_package
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-windows-package.sh ${PROJECT_BINARY_DIR}
      ${PROJECT_VERSION})
endif()

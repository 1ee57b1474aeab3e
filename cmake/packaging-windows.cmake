# `cpack` in the Windows build: a ZIP with the program, SDL2.dll, the
# licence texts of both and the README.

install(TARGETS sigdots RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:SDL2::SDL2> DESTINATION .)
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
  # The package holds just these five files.
  add_test(NAME windows_package
    COMMAND sh -c "'${CMAKE_CPACK_COMMAND}' --config '${PROJECT_BINARY_DIR}/CPackConfig.cmake' -B '${PROJECT_BINARY_DIR}/package' >/dev/null && '${CMAKE_COMMAND}' -E tar tf '${PROJECT_BINARY_DIR}/package/${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64.zip' | LC_ALL=C sort | tr '\\n' ' '; echo end")
  set_tests_properties(windows_package PROPERTIES
    PASS_REGULAR_EXPRESSION "^LICENSE-SDL2.txt LICENSE.txt README.md SDL2.dll sigdots.exe end")
endif()

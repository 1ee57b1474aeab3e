# The Windows build's tests run under wine, through the cross-compiling
# emulator: one prefix of the build's own, whose wineserver the last test
# ends (tests/CMakeLists.txt).

set(SIGDOTS_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
get_target_property(sigdots_sdl2_library SDL2::SDL2 IMPORTED_LOCATION_RELEASE)
if(NOT sigdots_sdl2_library)
  get_target_property(sigdots_sdl2_library SDL2::SDL2 IMPORTED_LOCATION)
endif()
get_filename_component(sdl2_library_dir ${sigdots_sdl2_library} DIRECTORY)
# Wine's drive Z: is the root of the machine's files.
string(REPLACE "/" "\\" SIGDOTS_WINE_PATH "Z:${sdl2_library_dir}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
  WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)

# The program under wine, as one command of the same name: the Linux
# build's end-to-end suites run it (SIGDOTS_WINDOWS_BUILD in
# tests/e2e/CMakeLists.txt), and so can the scripts of bench/. Each run
# starts a wine session of its own: wine's desktop keeps the size of the
# display that its session began on, which the desktop of an earlier run
# need not share.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/under-wine/sigdots CONTENT
  "#!/bin/sh\nexport WINEPREFIX='${SIGDOTS_WINE_PREFIX}'\nwineserver -k 2>/dev/null\nwineserver -w\nexec '${PROJECT_BINARY_DIR}/wine-run' '${PROJECT_BINARY_DIR}/sigdots.exe'\n")
file(CHMOD ${PROJECT_BINARY_DIR}/under-wine/sigdots PERMISSIONS OWNER_READ OWNER_WRITE
  OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

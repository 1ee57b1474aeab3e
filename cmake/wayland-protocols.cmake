# The client code of Wayland protocols beyond the core, which wayland-scanner
# writes from their descriptions: Debian's wayland-protocols for the window
# layer and the benchmarks' bare client, the tests' own for their keyboard.
find_package(PkgConfig REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols is missing (Debian package wayland-protocols)")
endif()
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
# wayland-scanner writes the protocols' tables in C.
enable_language(C)

# sigdots_wayland_protocol(DEFINITION SOURCES): writes the client header and
# code of the protocol that DEFINITION (an XML file) describes into the
# calling folder's protocols/ in the build tree, which its users take as an
# include folder, and appends both files to the list SOURCES.
function(sigdots_wayland_protocol definition sources)
  get_filename_component(name ${definition} NAME_WE)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  set(header ${folder}/${name}-client-protocol.h)
  set(code ${folder}/${name}-protocol.c)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(OUTPUT ${header} ${code}
    COMMAND ${WAYLAND_SCANNER} client-header ${definition} ${header}
    COMMAND ${WAYLAND_SCANNER} private-code ${definition} ${code}
    DEPENDS ${definition})
  set(${sources} ${${sources}} ${header} ${code} PARENT_SCOPE)
endfunction()

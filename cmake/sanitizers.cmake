# Checked builds, one place for their flags.
#
# SIGDOTS_SANITIZE lists the sanitizers that every target of the build is
# compiled and linked with: "address;undefined" or "thread" (the two cannot
# be combined). A report ends the process at once, never recovers, so a run
# that goes on after one cannot pass for clean.
#
# SIGDOTS_FUZZ adds the libFuzzer target of the sample reader (clang only);
# every target then carries the coverage instrumentation that guides it.

set(SIGDOTS_SANITIZE "" CACHE STRING
  "Sanitizers for every target: address;undefined, or thread (empty: none)")
option(SIGDOTS_FUZZ "Build the libFuzzer target of the sample reader (clang)" OFF)

if(SIGDOTS_SANITIZE)
  list(JOIN SIGDOTS_SANITIZE "," sigdots_sanitizer_list)
  add_compile_options(-fsanitize=${sigdots_sanitizer_list} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${sigdots_sanitizer_list})
  if("address" IN_LIST SIGDOTS_SANITIZE)
    # AddressSanitizer sees no border inside an object: an entry written one
    # past the sample table would land in the scalars beside it, unseen. The
    # library's own subscript checks of std::array catch that.
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
  endif()
endif()

if(SIGDOTS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SIGDOTS_FUZZ needs clang++ (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

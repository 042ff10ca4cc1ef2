# Sanitized builds (the asan, tsan and fuzz presets): every target, ours and the generated
# stubs alike, is instrumented; the system libraries are not.
set(ORVELA_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined or thread")
option(ORVELA_BUILD_FUZZ "Build the libFuzzer targets (clang, with ORVELA_SANITIZE)" OFF)

if(ORVELA_SANITIZE OR ORVELA_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "Sanitized and fuzz builds need clang (use the asan, tsan or fuzz preset)")
  endif()
endif()

if(ORVELA_SANITIZE)
  # Frame pointers give whole stacks in reports; the reports point at the line.
  add_compile_options(-fsanitize=${ORVELA_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${ORVELA_SANITIZE})
  # The test presets have every process write its reports here; the runtime cannot create it.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sanitizer-reports)
endif()

if(ORVELA_BUILD_FUZZ)
  # The libraries get the fuzzer's coverage hooks; only the fuzz targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

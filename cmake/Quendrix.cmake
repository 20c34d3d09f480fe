# The warnings every target of the project is built with, as a target of
# its own: quendrix_defaults(target) gives them to a target.
add_library(quendrix_warnings INTERFACE)
target_compile_options(quendrix_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
  -Woverloaded-virtual -Wpedantic $<$<BOOL:${QUENDRIX_WERROR}>:-Werror>)

# Every source includes project headers by their directory:
# "foundation/Estring.h". Targets take the source root as include directory
# and the warnings.
function(quendrix_defaults name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE quendrix_warnings)
  endif()
endfunction()

# One static library per directory, made of every .cpp file in it.
function(quendrix_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    quendrix_defaults(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    quendrix_defaults(${name})
  endif()
endfunction()

# The environment a test of a sanitizer build runs in: the suppressions for
# reports from inside system libraries only (each file says which and why).
# Options given in TSAN_OPTIONS or LSAN_OPTIONS still apply, after these.
# Sets out to the test's ENVIRONMENT_MODIFICATION entries (none without a
# sanitizer).
function(quendrix_sanitizer_environment out)
  set(entries "")
  if(QUENDRIX_TSAN)
    set(entries "TSAN_OPTIONS=string_prepend:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:")
  elseif(QUENDRIX_SANITIZE)
    set(entries "LSAN_OPTIONS=string_prepend:suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:")
  endif()
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test directory, made of every .cpp file in it.
function(quendrix_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
  quendrix_defaults(${name})
  quendrix_sanitizer_environment(entries)
  set(sanitizer_env "")
  if(entries)
    set(sanitizer_env ENVIRONMENT_MODIFICATION ${entries})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ${sanitizer_env})
endfunction()

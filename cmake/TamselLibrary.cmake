# tamsel_library(NAME DEPENDS <targets...>)
#
# Builds the library of the current folder from every src/**/*.cpp, with its
# public headers in include/<name>/ and its private headers in src/.
# Every test/*.cpp becomes part of one GoogleTest program <name>_tests, and
# every bench/*.cpp one benchmark program. Globbing keeps adding a file to a
# library a one-step change.
function(tamsel_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;TEST_DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  # Users of a library see only its include/ folder and include its headers
  # as <lib>/<folder>/Name.hpp (a loose one as <lib>/Name.hpp); src/ is the
  # library's own (and its tests'), whose headers they include by their path
  # inside src/ (<folder>/Name.hpp).
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} ${scope} ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(sources)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  endif()
  target_link_libraries(${name} ${scope} ${ARG_DEPENDS})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/*.cpp)
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    if(TARGET test_support)
      target_link_libraries(${name}_tests PRIVATE test_support)
    endif()
    target_compile_definitions(${name}_tests PRIVATE
      TAMSEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/test/data")
    include(GoogleTest)
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60)
  endif()

  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(benches AND TARGET benchmark::benchmark)
    foreach(bench ${benches})
      get_filename_component(bench_name ${bench} NAME_WE)
      add_executable(${bench_name} ${bench})
      target_link_libraries(${bench_name} PRIVATE ${name} benchmark::benchmark)
      target_include_directories(${bench_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    endforeach()
  endif()
endfunction()

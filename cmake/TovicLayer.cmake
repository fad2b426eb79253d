# One static library per layer: every .cpp below its directories belongs to it.
# Usage: tovic_layer(name DIRS dir... [DEPENDS lib...])
function(tovic_layer name)
  cmake_parse_arguments(LAYER "" "" "DIRS;DEPENDS" ${ARGN})
  set(sources "")
  foreach(dir ${LAYER_DIRS})
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${LAYER_DEPENDS})
  endif()
endfunction()

# Test code is built for a quick build, not for speed: the code under test sits in the product's
# libraries, built as the configuration says, while the tests' own sources are mostly GoogleTest
# macros whose optimisation costs far more compile time than it saves at run time. They are compiled
# unoptimised (debug information kept). A precompiled GoogleTest header was measured and left out:
# with debug information it is large, and reading it into every file cost more than parsing saved.
function(tovic_test_build_setup target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# One GoogleTest executable per test directory, with the shared test support library.
function(tovic_test_dir name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_executable(${name} ${sources})
    tovic_test_build_setup(${name})
    target_link_libraries(${name} PRIVATE ${ARGN} tovic_test_support GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
      TOVIC_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
      TOVIC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

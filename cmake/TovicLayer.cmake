# Unity builds: a target's sources are compiled in batches of TOVIC_UNITY_BATCH files, one
# translation unit each, so the headers every file includes (the engine's, GoogleTest's) are read
# once a batch instead of once a file: most of a file's compile time is reading headers. Files of
# one target share a batch, so names at namespace scope (anonymous-namespace helpers, statics,
# macros left defined) must be unique within a target; a file that cannot follow that is kept out
# of the batches with the source property SKIP_UNITY_BUILD_INCLUSION. TOVIC_UNITY=OFF builds
# every file on its own, which finds a file that leans on another's includes.
option(TOVIC_UNITY "Compile each target's sources in batches (unity build)" ON)
set(TOVIC_UNITY_BATCH 8 CACHE STRING "Source files in one unity batch")
# The product's libraries are batched in every configuration except Release, whose code is the one
# that is timed and stays compiled file by file as it always was.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(TOVIC_PRODUCT_UNITY OFF)
else()
  set(TOVIC_PRODUCT_UNITY ${TOVIC_UNITY})
endif()
function(tovic_unity_build target enabled)
  if(enabled)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOVIC_UNITY_BATCH})
    # A batch includes its files, so GCC takes each for a header and warns of a class that uses a
    # type of that file's anonymous namespace, a warning meant for headers only.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# The layer order at the link. An executable links the whole stack, so a call that runs up the
# layers, declared by hand without an include, would link there. Each layer's library is also
# linked whole, with only the layers below it (the libraries it depends on), into a shared object
# that may leave no symbol undefined: such a call fails the default build, naming the symbol and
# the file that calls it. The objects are the library's own, so the check costs one link a layer
# (debug information is left out of it, which is most of a link's work).
function(tovic_layer_link_check name)
  set(dir ${CMAKE_BINARY_DIR}/layer-link-check)
  file(CONFIGURE OUTPUT ${dir}/empty.cpp CONTENT "// The layer link checks' one source: their code is the layer's library.\n")
  add_library(${name}_link_check SHARED ${dir}/empty.cpp)
  target_link_libraries(${name}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  target_link_options(${name}_link_check PRIVATE LINKER:--no-undefined LINKER:--strip-debug)
  set_target_properties(${name}_link_check PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()

# One static library per layer: every .cpp below its directories belongs to it; each is linked on
# its own as well (tovic_layer_link_check).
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
    tovic_unity_build(${name} ${TOVIC_PRODUCT_UNITY})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS})
    tovic_layer_link_check(${name})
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

# One GoogleTest executable per test directory, with the shared test support library (which holds
# the executables' main).
function(tovic_test_dir name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_executable(${name} ${sources})
    tovic_test_build_setup(${name})
    tovic_unity_build(${name} ${TOVIC_UNITY})
    target_link_libraries(${name} PRIVATE ${ARGN} tovic_test_support GTest::gtest)
    target_compile_definitions(${name} PRIVATE
      TOVIC_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
      TOVIC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

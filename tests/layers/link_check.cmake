# Builds tests/layers/upward_call in BINARY with the generator and compiler GENERATOR and COMPILER:
# the upper layer's link check must link, the lower one's (a call up) must fail with the linker's
# text for the function it calls.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/upward_call -B ${BINARY} -G ${GENERATOR}
                        -DCMAKE_CXX_COMPILER=${COMPILER} -DTOVIC_CMAKE_DIR=${CMAKE_DIR}
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "the fixture does not configure:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target high_link_check
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "the upper layer's link check failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target low_link_check
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT failed)
  message(FATAL_ERROR "the lower layer's call up linked")
endif()
if(NOT out MATCHES "undefined reference to `High\\(\\)'")
  message(FATAL_ERROR "the lower layer's link check failed without naming High():\n${out}")
endif()

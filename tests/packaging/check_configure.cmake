# Configures a scratch build of the program as a machine set up with `scripts/setup --runtime`
# sees it: GoogleTest, Google Benchmark and Python are not found. The configure must succeed and
# give the program's target without any test target.
# With BUILD_TESTING=OFF the same holds where GoogleTest is installed.
#   cmake -DSOURCE_DIR=... -DSCRATCH=... -DCXX=... -P check_configure.cmake
foreach(var SOURCE_DIR SCRATCH CXX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH} -G Ninja
                        -DCMAKE_CXX_COMPILER=${CXX}
                        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
                        -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring without GoogleTest failed:\n${out}${err}")
endif()
file(READ ${SCRATCH}/build.ninja rules)
if(NOT rules MATCHES "\nbuild mendwise: ")
  message(FATAL_ERROR "no mendwise target in ${SCRATCH}/build.ninja")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${SCRATCH} -N
                RESULT_VARIABLE status OUTPUT_VARIABLE tests ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT tests MATCHES "Total Tests: 0\n")
  message(FATAL_ERROR "tests without GoogleTest:\n${tests}${err}")
endif()
file(REMOVE_RECURSE ${SCRATCH})

# CMake's own switch: with BUILD_TESTING=OFF the tests are left out though GoogleTest is there.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH} -G Ninja
                        -DCMAKE_CXX_COMPILER=${CXX} -DBUILD_TESTING=OFF
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring with BUILD_TESTING=OFF failed:\n${out}${err}")
endif()
file(READ ${SCRATCH}/build.ninja rules)
if(NOT rules MATCHES "\nbuild mendwise: " OR rules MATCHES "EXECUTABLE target e2e_test\n")
  message(FATAL_ERROR "BUILD_TESTING=OFF: no mendwise target, or a test target, in build.ninja")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${SCRATCH} -N
                RESULT_VARIABLE status OUTPUT_VARIABLE tests ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT tests MATCHES "Total Tests: 0\n")
  message(FATAL_ERROR "tests with BUILD_TESTING=OFF:\n${tests}${err}")
endif()
file(REMOVE_RECURSE ${SCRATCH})

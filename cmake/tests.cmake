# One GoogleTest program per folder tests/<module>/, linking that module's library.
# tests/e2e/ runs the built binary, whose path it gets as MENDWISE_BIN.
# A folder may add its own targets in tests/<module>/extra.cmake.
# Without GoogleTest (`scripts/setup --runtime` does not install it) the program still
# builds; only the tests are left out, and `scripts/setup` brings them back.
find_package(GTest)
if(NOT GTest_FOUND)
  message(NOTICE "GoogleTest not found: the tests are not built (scripts/setup installs it)")
  return()
endif()
include(GoogleTest)

file(GLOB test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*)
foreach(dir IN LISTS test_dirs)
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  get_filename_component(module ${dir} NAME)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_executable(${module}_test ${sources})
    if(TARGET mendwise_${module})
      target_link_libraries(${module}_test PRIVATE mendwise_${module})
    else()
      target_link_libraries(${module}_test PRIVATE mendwise_lib)
    endif()
    target_include_directories(${module}_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${module}_test PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${module}_test PRIVATE
      MENDWISE_BIN="$<TARGET_FILE:mendwise>"
      MENDWISE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    if(module STREQUAL "e2e")
      add_dependencies(${module}_test mendwise)
    endif()
    gtest_discover_tests(${module}_test DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "MENDWISE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
  if(EXISTS ${dir}/extra.cmake)
    include(${dir}/extra.cmake)
  endif()
endforeach()

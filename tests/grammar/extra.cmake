# The grammar checks' measuring driver (see driver/driver.cpp); CTest does not run it.
add_executable(grammar_driver ${PROJECT_SOURCE_DIR}/tests/grammar/driver/driver.cpp)
target_link_libraries(grammar_driver PRIVATE mendwise_grammar)
target_include_directories(grammar_driver PRIVATE ${PROJECT_SOURCE_DIR}/tests)

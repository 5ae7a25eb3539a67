# The pattern-image tool built over the rule documents in tests/rules/bad_patterns/ in place of
# the built-in ones (their tables made by the same table tool), and a test that it names every
# pattern that does not compile and fails without writing its file.
set(bad_patterns_src ${PROJECT_SOURCE_DIR}/tests/rules/bad_patterns)
set(bad_patterns_dir ${CMAKE_BINARY_DIR}/tests/bad_patterns)
add_custom_command(
  OUTPUT ${bad_patterns_dir}/rule_table.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bad_patterns_dir}
  COMMAND gen_rule_table ${bad_patterns_dir}/rule_table.inc ${bad_patterns_src}/rules.toml
  DEPENDS gen_rule_table ${bad_patterns_src}/rules.toml
  COMMENT "Making the bad-pattern rule table")
add_custom_command(
  OUTPUT ${bad_patterns_dir}/careful_rule_table.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bad_patterns_dir}
  COMMAND gen_rule_table ${bad_patterns_dir}/careful_rule_table.inc --table kCarefulRules
          ${bad_patterns_src}/careful.toml
  DEPENDS gen_rule_table ${bad_patterns_src}/careful.toml
  COMMENT "Making the bad-pattern careful rule table")
add_executable(gen_pattern_image_bad_patterns ${PROJECT_SOURCE_DIR}/tools/gen_pattern_image.cpp
               ${bad_patterns_dir}/rule_table.inc ${bad_patterns_dir}/careful_rule_table.inc)
target_include_directories(gen_pattern_image_bad_patterns PRIVATE ${bad_patterns_dir})
target_link_libraries(gen_pattern_image_bad_patterns PRIVATE mendwise_regex)
add_test(NAME rules.pattern_image_refuses_bad_patterns
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/rules/bad_patterns/run.sh
                 $<TARGET_FILE:gen_pattern_image_bad_patterns>)

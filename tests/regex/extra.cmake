# regex-probe (a test helper, not installed) and the run of the regex suite (tests/regex/suite,
# public cases kept with their MIT licence) through it.
find_package(nlohmann_json REQUIRED)
add_executable(regex-probe ${PROJECT_SOURCE_DIR}/tests/regex/probe/regex_probe.cpp)
target_link_libraries(regex-probe PRIVATE mendwise_regex nlohmann_json::nlohmann_json)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME regex_suite
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/regex/run_suite.py
                 $<TARGET_FILE:regex-probe> ${PROJECT_SOURCE_DIR}/tests/regex/suite)

# The differential test compares with PCRE2, which only the test links.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
target_link_libraries(regex_test PRIVATE PkgConfig::PCRE2)

# So does the one against RE2.
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
target_link_libraries(regex_test PRIVATE PkgConfig::RE2)

# One Google Benchmark program per bench/*_bench.cpp; CTest never runs them.
find_package(benchmark REQUIRED)
file(GLOB bench_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
foreach(src IN LISTS bench_sources)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE mendwise_lib benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE MENDWISE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endforeach()
# The comparison with RE2 links it; RE2 is a benchmark- and test-only dependency.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::RE2)
  pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
endif()
target_link_libraries(regex_re2_bench PRIVATE PkgConfig::RE2)
target_include_directories(regex_re2_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# The grammar benchmark times the tagger and the checks through their module alone.
target_link_libraries(grammar_bench PRIVATE mendwise_grammar)

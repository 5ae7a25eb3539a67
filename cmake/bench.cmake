# One Google Benchmark program per bench/*_bench.cpp; CTest never runs them.
find_package(benchmark REQUIRED)
file(GLOB bench_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
foreach(src IN LISTS bench_sources)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE mendwise_lib benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE MENDWISE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endforeach()

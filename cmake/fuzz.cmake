# libFuzzer targets, one per fuzz/*_fuzz.cpp. Configure a separate build folder with clang:
#   CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DMENDWISE_FUZZ=ON -DMENDWISE_TESTS=OFF
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(src IN LISTS fuzz_sources)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE mendwise_lib)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endforeach()

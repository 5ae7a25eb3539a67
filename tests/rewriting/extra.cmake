# A driver that lists the tortured phrases found in files, for measuring on real text.
add_executable(tortured_scan ${PROJECT_SOURCE_DIR}/tools/tortured_scan.cpp)
target_link_libraries(tortured_scan PRIVATE mendwise_rewriting)

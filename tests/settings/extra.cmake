# The resolution tests read their command lines with the option table.
target_link_libraries(settings_test PRIVATE mendwise_cli)

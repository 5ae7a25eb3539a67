# Config reads its candidate files through FileHandler.
target_link_libraries(mendwise_config PUBLIC mendwise_file_handler)

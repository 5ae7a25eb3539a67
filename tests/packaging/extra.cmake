# Packaging: what `cmake --install` puts into a prefix, and that the installed program runs.
add_test(NAME packaging.install_prefix
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DSCRATCH=${CMAKE_BINARY_DIR}/packaging-install
                 -P ${PROJECT_SOURCE_DIR}/tests/packaging/check_install.cmake)

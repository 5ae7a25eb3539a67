# Packaging: what `cmake --install` puts into a prefix, and that the installed program runs.
add_test(NAME packaging.install_prefix
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DVERSION=${PROJECT_VERSION}
                 -DSCRATCH=${CMAKE_BINARY_DIR}/packaging-install
                 -P ${PROJECT_SOURCE_DIR}/tests/packaging/check_install.cmake)
add_test(NAME packaging.configure_without_gtest
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DSCRATCH=${CMAKE_BINARY_DIR}/packaging-configure
                 -DCXX=${CMAKE_CXX_COMPILER}
                 -P ${PROJECT_SOURCE_DIR}/tests/packaging/check_configure.cmake)

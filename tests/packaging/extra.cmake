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
# The shell completions against the program's own list of options; zsh and fish check their
# files' syntax where they are installed (skipped, with the reason, where neither is).
add_test(NAME packaging.completions
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/check_completions.sh
                 $<TARGET_FILE:mendwise> ${PROJECT_SOURCE_DIR})
add_test(NAME packaging.completion_syntax
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/packaging/check_completion_syntax.sh
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(packaging.completion_syntax PROPERTIES SKIP_RETURN_CODE 77)
# The Debian package: made by cpack from this build, it holds the installed files and names
# the project's version (skipped, with the reason, without dpkg-deb).
add_test(NAME packaging.deb
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/packaging/check_deb.sh ${CMAKE_BINARY_DIR}
                 ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/packaging-deb)
set_tests_properties(packaging.deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# The end-to-end tests check the update notice against the address the program was built with.
target_compile_definitions(e2e_test PRIVATE MENDWISE_RELEASE_URL="${MENDWISE_RELEASE_URL}")

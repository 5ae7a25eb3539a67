# The protocol test runs the built program as a client would.
add_dependencies(lsp_test mendwise)

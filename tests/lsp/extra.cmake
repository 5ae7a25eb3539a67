# The protocol test runs the built program as a client would.
add_dependencies(lsp_test mendwise)
# Neovim's built-in client against the server (scripts/setup installs neovim; without nvim the
# test reports itself skipped).
add_test(NAME lsp.neovim
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/lsp/nvim/run.sh $<TARGET_FILE:mendwise>
                 ${PROJECT_SOURCE_DIR}/tests/lsp/nvim)
set_tests_properties(lsp.neovim PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

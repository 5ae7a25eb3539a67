# Integrations with other tools, each run by a script against the built program: the
# pre-commit hooks, and the JSON Lines mode scaled out with GNU parallel and with Dask.
add_test(NAME integrations.pre_commit
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/integrations/pre_commit_test.sh
                 $<TARGET_FILE_DIR:mendwise> ${PROJECT_SOURCE_DIR})
set_tests_properties(integrations.pre_commit PROPERTIES TIMEOUT 120)

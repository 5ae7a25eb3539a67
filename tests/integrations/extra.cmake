# Integrations with other tools, each run by a script against the built program: the
# pre-commit hooks, and the JSON Lines mode scaled out with GNU parallel and with Dask.
add_test(NAME integrations.pre_commit
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/integrations/pre_commit_test.sh
                 $<TARGET_FILE_DIR:mendwise> ${PROJECT_SOURCE_DIR})
# A test whose tool is missing reports itself skipped (status 77) and says which tool.
set_tests_properties(integrations.pre_commit PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)

# The scale-out tests share 20 MB of records and one process's answers, made once.
set(scale_data ${CMAKE_BINARY_DIR}/integrations)
add_test(NAME integrations.scale_records
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/integrations/scale_records.sh
                 $<TARGET_FILE_DIR:mendwise> ${PROJECT_SOURCE_DIR} ${scale_data})
add_test(NAME integrations.scale_parallel
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/integrations/parallel_test.sh
                 $<TARGET_FILE_DIR:mendwise> ${scale_data})
# Debian's Python, where python3-distributed is installed, whichever python3 comes first.
find_program(SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT SYSTEM_PYTHON3)
  set(SYSTEM_PYTHON3 python3)
endif()
add_test(NAME integrations.scale_dask
         COMMAND ${SYSTEM_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/integrations/dask_test.py
                 $<TARGET_FILE_DIR:mendwise> ${PROJECT_SOURCE_DIR} ${scale_data})
set_tests_properties(integrations.scale_records PROPERTIES FIXTURES_SETUP scale_data TIMEOUT 120)
set_tests_properties(integrations.scale_parallel integrations.scale_dask PROPERTIES
                     FIXTURES_REQUIRED scale_data TIMEOUT 120 SKIP_RETURN_CODE 77)

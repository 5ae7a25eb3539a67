# The user guide's examples, run with the built program: the guide shows what it really prints.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME docs.guide_examples
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/docs/check_examples.py
                 $<TARGET_FILE_DIR:mendwise> ${PROJECT_SOURCE_DIR}/docs/guide.md)

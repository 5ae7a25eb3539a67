# Installs the build into a scratch prefix and runs the installed program from a folder outside
# the build, with its own HOME, so that neither a configuration file nor the build tree can help.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=... -DSCRATCH=... -P check_install.cmake
# VERSION is the project's version: the manual page and --version must both carry it.
foreach(var BUILD_DIR SOURCE_DIR VERSION SCRATCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(prefix ${SCRATCH}/prefix)
set(home ${SCRATCH}/home)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${home})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()

set(program ${prefix}/bin/mendwise)
set(manual ${prefix}/share/man/man1/mendwise.1)
foreach(f ${program} ${manual})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "not installed: ${f}\ninstall said:\n${out}")
  endif()
endforeach()
# The installed page is docs/mendwise.1.in with the version filled in, and nothing else.
file(READ ${SOURCE_DIR}/docs/mendwise.1.in template)
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" expected_manual "${template}")
file(READ ${manual} installed_manual)
if(NOT installed_manual STREQUAL expected_manual)
  message(FATAL_ERROR "${manual} differs from docs/mendwise.1.in with version ${VERSION}")
endif()
if(NOT installed_manual MATCHES "^\\.TH MENDWISE 1 \"\" \"mendwise [0-9]+\\.[0-9]+\\.[0-9]+\"")
  message(FATAL_ERROR "${manual} does not name a version in its title line")
endif()
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
set(expected_files
    bin/mendwise
    share/bash-completion/completions/mendwise
    share/doc/mendwise/LICENSE
    share/doc/mendwise/THIRD-PARTY.md
    share/fish/vendor_completions.d/mendwise.fish
    share/man/man1/mendwise.1
    share/zsh/vendor-completions/_mendwise)
if(NOT installed STREQUAL "${expected_files}")
  message(FATAL_ERROR "the prefix holds other files than the program, its manual page, the "
                      "completions and the licences: ${installed}")
endif()

# run(<stdin text> <expected status> <out var> args...): the installed program in the scratch
# home, with the given text on standard input.
function(run input expected outvar)
  file(WRITE ${home}/stdin.txt "${input}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_CONFIG_HOME HOME=${home}
                          ${program} ${ARGN}
                  WORKING_DIRECTORY ${home} INPUT_FILE ${home}/stdin.txt
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "${expected}")
    message(FATAL_ERROR "mendwise ${ARGN}: status ${status}, expected ${expected}\n"
                        "stdout:\n${out}\nstderr:\n${err}")
  endif()
  set(${outvar} "${out}" PARENT_SCOPE)
endfunction()

run("" 0 version --version)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT version MATCHES "^MendWise v${version_pattern}\n")
  message(FATAL_ERROR "unexpected --version output:\n${version}")
endif()

# The built-in rules and the word list travel inside the program.
run("The list of items are long.\n" 0 corrected --format diff)
if(NOT corrected STREQUAL "- The list of items are long.\n+ The list of items is long.\n\n")
  message(FATAL_ERROR "unexpected correction:\n${corrected}")
endif()
run("Ths is fine.\n" 2 ignored --ci)

# The manual page names every option that the installed program's help lists.
run("" 0 help --help)
file(READ ${manual} page)
string(REGEX MATCHALL "(^|[ ,])--?[a-z][a-z-]*" options "${help}")
list(LENGTH options count)
if(count LESS 20)
  message(FATAL_ERROR "found only ${count} options in the help:\n${help}")
endif()
foreach(option IN LISTS options)
  string(REGEX REPLACE "^[ ,]" "" option "${option}")
  string(REPLACE "-" "\\-" roff "${option}")
  string(FIND "${page}" "${roff}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not describe ${option}")
  endif()
endforeach()
foreach(status 0 1 2)
  if(NOT page MATCHES "\n\\.SH EXIT STATUS\n(.*\n)?\\.B ${status}\n")
    message(FATAL_ERROR "the manual page's EXIT STATUS section lacks status ${status}")
  endif()
endforeach()

# groff, where present, reads the page without a warning.
find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -ww -z ${manual} RESULT_VARIABLE status
                  ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff: ${warnings}")
  endif()
endif()

file(REMOVE_RECURSE ${SCRATCH})

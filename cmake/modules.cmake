# mendwise_module(name [DEPS dep...]): a static library mendwise_<name> from src/<name>/*.cpp.
# Dependencies that are module names become mendwise_<dep>; others are passed as they are.
function(mendwise_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(sources)
    add_library(mendwise_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(mendwise_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(mendwise_${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  foreach(dep IN LISTS M_DEPS)
    if(TARGET ${dep} OR dep MATCHES "::")
      target_link_libraries(mendwise_${name} ${scope} ${dep})
    else()
      target_link_libraries(mendwise_${name} ${scope} mendwise_${dep})
    endif()
  endforeach()
endfunction()

# mendwise_embed(module file...): every source of the module that embeds one of these files
# (MENDWISE_EMBED, or `.incbin` itself) is rebuilt when the file changes; the absolute source folder reaches the
# assembler through MENDWISE_SOURCE_DIR.
function(mendwise_embed module)
  if(NOT TARGET mendwise_${module})
    return()
  endif()
  get_target_property(kind mendwise_${module} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_definitions(mendwise_${module} PRIVATE
    MENDWISE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(deps "")
  foreach(f IN LISTS ARGN)
    list(APPEND deps ${PROJECT_SOURCE_DIR}/${f})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${module}/*.cpp)
  foreach(s IN LISTS sources)
    file(READ ${s} body)
    # The sources that embed a file with the macro of src/common/embed.h, or `.incbin` itself.
    if(body MATCHES "MENDWISE_EMBED|incbin")
      set_source_files_properties(${s} PROPERTIES OBJECT_DEPENDS "${deps}")
    endif()
  endforeach()
endfunction()

# mendwise_generated(tool file [ARGS arg...] [DEPENDS file...]): build/generated/<file> is made
# by running the tool (a target of this build) with the file's path and the arguments, and made
# again whenever the tool or one of the files it depends on changes.
function(mendwise_generated tool file)
  cmake_parse_arguments(G "" "" "ARGS;DEPENDS" ${ARGN})
  set(out ${CMAKE_BINARY_DIR}/generated/${file})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${tool} ${out} ${G_ARGS}
    DEPENDS ${tool} ${G_DEPENDS}
    COMMENT "Making ${file}")
endfunction()

# ditwell_paths(TARGET NAMESPACE NAME=PATH...): gives TARGET the paths of
# its tree and of the sources as constants, NAMESPACE::NAME, defined in a
# small source generated for it (PATH may hold generator expressions),
# rather than as compile definitions. Only that small object then holds
# the clone's folder: ccache serves every other object to a clone made in
# another folder.
function(ditwell_paths target namespace)
  set(content "// Written by CMake (cmake/paths.cmake): where ${target} finds its files.\n")
  string(APPEND content "namespace ${namespace} {\n")
  foreach(pair IN LISTS ARGN)
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} name)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${pair}" ${at} -1 path)
    string(APPEND content "extern const char* const ${name};\nconst char* const ${name} = \"${path}\";\n")
  endforeach()
  string(APPEND content "}  // namespace ${namespace}\n")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "${content}")
  target_sources(${target} PRIVATE ${source})
endfunction()

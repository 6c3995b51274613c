# The table of builds, scripts/builds.tsv, as CMake reads it: one line of
# settings per build, columns separated by tabs, "-" for an empty one.
#   ditwell_build(NAME PREFIX)  sets PREFIX_<column> for NAME's line
#   DITWELL_BUILD_NAMES         the names of every build, in the table's order
set(DITWELL_BUILDS_TABLE ${PROJECT_SOURCE_DIR}/scripts/builds.tsv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DITWELL_BUILDS_TABLE})
file(STRINGS ${DITWELL_BUILDS_TABLE} DITWELL_BUILD_LINES REGEX "^[^#]")
set(DITWELL_BUILD_COLUMNS name tree preset triplet deb_arch archive machine emulator line_ends rounding)

set(DITWELL_BUILD_NAMES "")
foreach(line IN LISTS DITWELL_BUILD_LINES)
  string(REGEX MATCH "^[^\t]+" name "${line}")
  list(APPEND DITWELL_BUILD_NAMES ${name})
endforeach()

function(ditwell_build name prefix)
  foreach(line IN LISTS DITWELL_BUILD_LINES)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 first)
    if(NOT first STREQUAL name)
      continue()
    endif()
    list(LENGTH DITWELL_BUILD_COLUMNS count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET DITWELL_BUILD_COLUMNS ${i} column)
      list(GET fields ${i} value)
      if(value STREQUAL "-")
        set(value "")
      endif()
      set(${prefix}_${column} "${value}" PARENT_SCOPE)
    endforeach()
    return()
  endforeach()
  message(FATAL_ERROR "no build named ${name} in scripts/builds.tsv (there are: ${DITWELL_BUILD_NAMES})")
endfunction()

# Which build this tree is: scripts/portable.sh names the portable ones.
set(DITWELL_BUILD native CACHE STRING "The build of scripts/builds.tsv this tree makes")
ditwell_build(${DITWELL_BUILD} this_build)

# Fails when a source file includes a header from a folder above its own.
#
# The folders of the sources, from the bottom up:
#   0 core/common
#   1 core/harvest, core/geodesy, core/geometry, core/layers, core/settings, core/platform, core/monitor
#   2 core/analysis (the controls record and the stage folders below it)
#   3 core/workspace
#   4 core/export
#   5 cli, app
# A file may include headers of its own level and of the levels below it.
# Core headers are included by their path below src/core ("analysis/area/areagrid.h");
# an include whose first folder is not a core folder is the file's own
# neighbour or a library and is not checked.
#
# Usage: cmake -DSOURCE_ROOT=<folder holding core/, cli/, app/> -P include_order.cmake
if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "SOURCE_ROOT is not set")
endif()
get_filename_component(SOURCE_ROOT "${SOURCE_ROOT}" ABSOLUTE)

function(level_of_folder folder out)
  if(folder STREQUAL "common")
    set(${out} 0 PARENT_SCOPE)
  elseif(folder MATCHES "^(harvest|geodesy|geometry|layers|settings|platform|monitor)$")
    set(${out} 1 PARENT_SCOPE)
  elseif(folder STREQUAL "analysis")
    set(${out} 2 PARENT_SCOPE)
  elseif(folder STREQUAL "workspace")
    set(${out} 3 PARENT_SCOPE)
  elseif(folder STREQUAL "export")
    set(${out} 4 PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_ROOT}"
  "${SOURCE_ROOT}/core/*.h" "${SOURCE_ROOT}/core/*.cpp"
  "${SOURCE_ROOT}/cli/*.h" "${SOURCE_ROOT}/cli/*.cpp"
  "${SOURCE_ROOT}/app/*.h" "${SOURCE_ROOT}/app/*.cpp")
list(SORT sources)

set(violations "")
foreach(src IN LISTS sources)
  if(src MATCHES "^core/([^/]+)/")
    level_of_folder("${CMAKE_MATCH_1}" own)
    if(own STREQUAL "")
      list(APPEND violations "${src}: its folder has no place in the order")
      continue()
    endif()
  elseif(src MATCHES "^(cli|app)/")
    set(own 5)
  else()
    list(APPEND violations "${src}: its folder has no place in the order")
    continue()
  endif()
  file(STRINGS "${SOURCE_ROOT}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(inc IN LISTS includes)
    if(NOT inc MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    if(NOT header MATCHES "^([^/]+)/")
      continue()
    endif()
    level_of_folder("${CMAKE_MATCH_1}" theirs)
    if(theirs STREQUAL "")
      continue()
    endif()
    if(theirs GREATER own)
      list(APPEND violations "${src}: ${header} (level ${own} includes level ${theirs})")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes running up the folder order:\n  ${text}")
endif()
list(LENGTH sources n)
message(STATUS "include order: ${n} files checked")

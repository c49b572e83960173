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
# Usage: cmake -DSOURCE_ROOT=<folder holding core/, cli/, app/>
#              [-DPENDING=<file of "path: include" lines that may still run up>]
#              -P include_order.cmake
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

set(pending_lines "")
if(PENDING AND EXISTS "${PENDING}")
  file(STRINGS "${PENDING}" pending_raw)
  foreach(line IN LISTS pending_raw)
    if(line MATCHES "^[ \t]*#" OR line STREQUAL "")
      continue()
    endif()
    string(STRIP "${line}" line)
    list(APPEND pending_lines "${line}")
  endforeach()
endif()
set(pending_used "")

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
      set(entry "${src}: ${header}")
      list(FIND pending_lines "${entry}" at)
      if(at EQUAL -1)
        list(APPEND violations "${entry} (level ${own} includes level ${theirs})")
      else()
        list(APPEND pending_used "${entry}")
      endif()
    endif()
  endforeach()
endforeach()

# A pending entry that no longer runs up is struck from the list, so that it only shrinks.
foreach(entry IN LISTS pending_lines)
  list(FIND pending_used "${entry}" at)
  if(at EQUAL -1)
    list(APPEND violations "${entry}: listed as pending but no longer included up; strike it from ${PENDING}")
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes running up the folder order:\n  ${text}")
endif()
list(LENGTH sources n)
message(STATUS "include order: ${n} files checked")

# Fails when a source file includes a header from a folder above its own, or
# from another folder of its own level.
#
# The folders of the sources, from the bottom up (every folder of src/core is
# one; each folder below core/analysis and core/export is one, and the files
# directly in core/analysis or core/export are the folder "analysis" or
# "export"):
#    0 core/common
#    1 core/geodesy, core/geometry, core/settings, core/harvest
#    2 core/layers, core/platform, core/monitor
#    3 core/analysis (the controls record and the map layer controls)
#    4 core/analysis/stems
#    5 core/analysis/area
#    6 core/analysis/calcareas
#    7 core/analysis/prognosis
#    8 core/analysis/striproads
#    9 core/analysis/functions
#   10 core/analysis/selection
#   11 core/analysis/inventory
#   12 core/analysis/panel
#   13 core/export (the results record the exports read, the documents' shared pieces)
#   14 core/export/forestand, core/export/shape, core/export/text, core/export/reportpage
#   15 core/export/ogi (its shadow document is a Forestand document)
#   16 core/workspace
#   17 cli, app
# A file may include headers of its own folder and of the folders on the
# levels below it. Folders that share a level do not include each other.
# Core headers are included by their path below src/core ("analysis/area/areagrid.h");
# an include whose first folder is not a core folder is the file's own
# neighbour or a library and is not checked.
#
# Usage: cmake -DSOURCE_ROOT=<folder holding core/, cli/, app/> -P include_order.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "SOURCE_ROOT is not set")
endif()
get_filename_component(SOURCE_ROOT "${SOURCE_ROOT}" ABSOLUTE)

# One entry a level, from the bottom up; the folders of a level joined by ",".
set(levels
  "common"
  "geodesy,geometry,settings,harvest"
  "layers,platform,monitor"
  "analysis"
  "analysis/stems"
  "analysis/area"
  "analysis/calcareas"
  "analysis/prognosis"
  "analysis/striproads"
  "analysis/functions"
  "analysis/selection"
  "analysis/inventory"
  "analysis/panel"
  "export"
  "export/forestand,export/shape,export/text,export/reportpage"
  "export/ogi"
  "workspace")
list(LENGTH levels topLevel)  # cli and app

# The level of a core folder ("harvest", "analysis", "analysis/area"); empty
# when the folder has no place in the order.
function(level_of_folder folder out)
  set(level 0)
  foreach(entry IN LISTS levels)
    string(REPLACE "," ";" folders "${entry}")
    if(folder IN_LIST folders)
      set(${out} ${level} PARENT_SCOPE)
      return()
    endif()
    math(EXPR level "${level} + 1")
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The core folder of a path below src/core: its first folder, or below
# analysis/ and export/ its first two ("analysis/area"; "analysis" for the
# files directly in it). Empty for a path without a folder.
function(folder_of path out)
  if(path MATCHES "^(analysis|export)/([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}" PARENT_SCOPE)
  elseif(path MATCHES "^(analysis|export)/[^/]+$")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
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
  if(src MATCHES "^core/(.+)$")
    folder_of("${CMAKE_MATCH_1}" ownFolder)
    level_of_folder("${ownFolder}" own)
    if(own STREQUAL "")
      list(APPEND violations "${src}: its folder has no place in the order")
      continue()
    endif()
  elseif(src MATCHES "^(cli|app)/")
    set(ownFolder "${CMAKE_MATCH_1}")
    set(own ${topLevel})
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
    folder_of("${header}" theirFolder)
    if(theirFolder STREQUAL "" OR theirFolder STREQUAL ownFolder)
      continue()
    endif()
    level_of_folder("${theirFolder}" theirs)
    if(theirs STREQUAL "")
      continue()
    endif()
    if(theirs GREATER own)
      list(APPEND violations "${src}: ${header} (level ${own} includes level ${theirs})")
    elseif(theirs EQUAL own)
      list(APPEND violations "${src}: ${header} (${ownFolder} and ${theirFolder} share level ${own} and stay apart)")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes against the folder order:\n  ${text}")
endif()
list(LENGTH sources n)
message(STATUS "include order: ${n} files checked")

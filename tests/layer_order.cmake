# Fails when a source file includes a header of a higher layer, naming file:line and both layers.
# The layers, lowest first:
#   base < platform < link < values = model < app/core < remote < widgets/lvq < widgets < system
#   < pages < app
# A file's layer is the longest of these folders its path (relative to ROOT) starts with.
# app/core is part of the application but compiled into the core library: it sits just above
# values and model and below the whole interface. remote (OSC and MIDI control, no Qt) sits above
# it and below the interface too: the program wires it in, nothing below includes it. Files outside these folders are not checked.
# Only quoted includes count (<...> are system headers). Like the compiler, a quoted include is
# looked up beside the including file first, then under ROOT.
# Usage: cmake -DROOT=<src dir> -P layer_order.cmake
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "layer_order: ROOT '${ROOT}' is not a directory")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# folder, level (twice the layer, so that app/core and remote fit between model and lvq)
set(_layers
  base 0
  platform 2
  link 4
  values 6
  model 6
  app/core 7
  remote 8
  widgets/lvq 9
  widgets 10
  system 12
  pages 14
  app 16)

# Sets out_name and out_level for a path relative to ROOT (empty when it is in no layer).
function(layer_of path out_name out_level)
  set(best_name "")
  set(best_level "")
  set(best_len 0)
  set(rest ${_layers})
  while(rest)
    list(POP_FRONT rest prefix level)
    string(LENGTH "${prefix}" len)
    string(FIND "${path}" "${prefix}/" at)
    if(at EQUAL 0 AND len GREATER best_len)
      set(best_name ${prefix})
      set(best_level ${level})
      set(best_len ${len})
    endif()
  endwhile()
  set(${out_name} "${best_name}" PARENT_SCOPE)
  set(${out_level} "${best_level}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.cpp" "${ROOT}/*.c")
list(SORT _files)
set(_bad 0)
set(_checked 0)
foreach(rel IN LISTS _files)
  layer_of("${rel}" from_name from_level)
  if(from_name STREQUAL "")
    continue()
  endif()
  math(EXPR _checked "${_checked} + 1")
  get_filename_component(dir "${ROOT}/${rel}" DIRECTORY)
  # One list element per line; the characters that CMake lists treat specially are blanked first
  # so that the line numbers stay right.
  file(READ "${ROOT}/${rel}" text)
  string(REGEX REPLACE "[][;\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(lineno 0)
  foreach(line IN LISTS lines)
    math(EXPR lineno "${lineno} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(written "${CMAKE_MATCH_1}")
    set(target "${written}")
    if(EXISTS "${dir}/${target}")
      get_filename_component(target "${dir}/${target}" ABSOLUTE)
      file(RELATIVE_PATH target "${ROOT}" "${target}")
    endif()
    layer_of("${target}" to_name to_level)
    if(NOT to_name STREQUAL "" AND to_level GREATER from_level)
      message(NOTICE "${ROOT}/${rel}:${lineno}: ${from_name} includes \"${written}\" of the higher layer ${to_name}")
      math(EXPR _bad "${_bad} + 1")
    endif()
  endforeach()
endforeach()

if(_checked EQUAL 0)
  message(FATAL_ERROR "layer_order: no source files in a layer under ${ROOT}")
endif()
if(_bad GREATER 0)
  message(FATAL_ERROR "${_bad} include(s) against the layer order")
endif()

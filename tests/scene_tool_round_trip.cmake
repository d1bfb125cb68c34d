# ktm20-scene decode and encode: a scene file written by an earlier build decodes to its known
# contents and encodes back to the very same bytes; a damaged or cut file is refused with a message
# and a non-zero status, and nothing is written.
# Run with -DTOOL=<ktm20-scene> -DSEED=<a valid .scn file> -DWORK=<scratch folder>.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${TOOL} decode ${SEED} ${WORK}/seed.json
  RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "decode of the seed failed (${_rc}): ${_err}")
endif()
file(READ ${WORK}/seed.json _json)
string(JSON _num GET "${_json}" num)
string(JSON _name GET "${_json}" name)
string(JSON _strip39 GET "${_json}" strip_names 39)
string(JSON _words LENGTH "${_json}" words)
string(JSON _w1 GET "${_json}" words 1)
string(JSON _w2605 GET "${_json}" words 2605)
if(NOT _num EQUAL 3 OR NOT _name STREQUAL "Live 中文 \"q\"" OR NOT _strip39 STREQUAL "CH39"
   OR NOT _words EQUAL 2606 OR NOT _w1 EQUAL 37 OR NOT _w2605 EQUAL 30849)
  message(FATAL_ERROR "decoded contents differ: num ${_num}, name ${_name}, strip 39 ${_strip39}, "
                      "${_words} words, word 1 ${_w1}, word 2605 ${_w2605}")
endif()

execute_process(COMMAND ${TOOL} encode ${WORK}/seed.json ${WORK}/again.scn
  RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "encode failed (${_rc}): ${_err}")
endif()
file(SHA256 ${SEED} _seed_hash)
file(SHA256 ${WORK}/again.scn _again_hash)
if(NOT _seed_hash STREQUAL _again_hash)
  message(FATAL_ERROR "decode then encode does not give the same file back")
endif()

# name | shell command that damages ${WORK}/bad.scn
set(_cases
  "a zeroed byte in the data|dd if=/dev/zero of=${WORK}/bad.scn bs=1 seek=5000 count=1 conv=notrunc"
  "a file cut short|truncate -s 1000 ${WORK}/bad.scn"
  "an empty file|truncate -s 0 ${WORK}/bad.scn")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _what)
  list(GET _parts 1 _damage)
  configure_file(${SEED} ${WORK}/bad.scn COPYONLY)
  separate_arguments(_damage_cmd UNIX_COMMAND "${_damage}")
  execute_process(COMMAND ${_damage_cmd} RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${_what}: could not damage the copy")
  endif()
  file(REMOVE ${WORK}/bad.json)
  execute_process(COMMAND ${TOOL} decode ${WORK}/bad.scn ${WORK}/bad.json
    RESULT_VARIABLE _rc ERROR_VARIABLE _err OUTPUT_VARIABLE _out)
  if(_rc EQUAL 0)
    message(FATAL_ERROR "${_what}: decoded, should be refused")
  endif()
  if(NOT _err MATCHES "ktm20-scene: .*bad.scn: ")
    message(FATAL_ERROR "${_what}: no message naming the file: ${_err}")
  endif()
  if(EXISTS ${WORK}/bad.json)
    message(FATAL_ERROR "${_what}: something was written anyway")
  endif()
endforeach()

# ktm20-scene encode: a scene in readable JSON followed by white space is encoded; followed by
# anything else it is refused with a message naming the stray data and a non-zero status.
# Run with -DTOOL=<ktm20-scene> -DWORK=<scratch folder>.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPEAT "7," 2605 _words)
set(_json "{\"num\": 3, \"name\": \"Show\", \"strip_names\": [\"Kick\"], \"words\": [${_words}7]}")

# name | text after the JSON | expected to be accepted
set(_cases
  "nothing||1"
  "blanks|  \n\t\r\n|1"
  "a letter|x|0"
  "a second object|{}|0"
  "a second value after blanks|\n 5|0"
  "a comment|// note|0"
  "a stray brace|}|0")

foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _tail)
  list(GET _parts 2 _accept)
  string(REPLACE "\\n" "\n" _tail "${_tail}")
  string(REPLACE "\\t" "\t" _tail "${_tail}")
  string(REPLACE "\\r" "\r" _tail "${_tail}")
  file(WRITE ${WORK}/in.json "${_json}${_tail}")
  file(REMOVE ${WORK}/out.scn)
  execute_process(COMMAND ${TOOL} encode ${WORK}/in.json ${WORK}/out.scn
    RESULT_VARIABLE _rc ERROR_VARIABLE _err OUTPUT_VARIABLE _out)
  if(_accept)
    if(NOT _rc EQUAL 0 OR NOT EXISTS ${WORK}/out.scn)
      message(FATAL_ERROR "${_name}: refused (${_rc}): ${_err}")
    endif()
  else()
    if(_rc EQUAL 0)
      message(FATAL_ERROR "${_name}: accepted, should be refused")
    endif()
    if(NOT _err MATCHES "more than one JSON value: unexpected data at byte")
      message(FATAL_ERROR "${_name}: unclear message: ${_err}")
    endif()
    if(EXISTS ${WORK}/out.scn)
      message(FATAL_ERROR "${_name}: a scene file was written anyway")
    endif()
  endif()
endforeach()

# The accepted file decodes back to the same scene.
file(WRITE ${WORK}/in.json "${_json}\n")
execute_process(COMMAND ${TOOL} encode ${WORK}/in.json ${WORK}/out.scn RESULT_VARIABLE _rc)
execute_process(COMMAND ${TOOL} decode ${WORK}/out.scn ${WORK}/back.json RESULT_VARIABLE _rc2 ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0 OR NOT _rc2 EQUAL 0)
  message(FATAL_ERROR "round trip failed: ${_err}")
endif()
file(READ ${WORK}/back.json _back)
if(NOT _back MATCHES "\"Show\"" OR NOT _back MATCHES "\"Kick\"")
  message(FATAL_ERROR "round trip lost the names: ${_back}")
endif()

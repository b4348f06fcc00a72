# Runs "nox convert" once into a fresh folder and checks its exit code, its
# standard error, which files it left there, and optionally the tree that
# "nox info" prints for the result.
#   cmake -DNOX=... -DWORK=<folder> -DIN=... -DOUT=<file name> -DRC=... -DERR=<regex or -> -DFILES=<names, sorted>
#         [-DTREE=<expected info output>] [-DFLAGS=--clear-text] [-DLIMIT=<ulimit -f blocks>]
#         [-DHEAD=<text the output file starts with>] -P ConvertNox.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(cmd ${NOX} convert ${FLAGS} ${IN} ${WORK}/${OUT})
if(DEFINED LIMIT)
  set(cmd sh -c "ulimit -f ${LIMIT} && exec \"$0\" \"$@\"" ${cmd})
endif()
execute_process(COMMAND ${cmd} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${RC}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT ERR STREQUAL "-" AND NOT err MATCHES "${ERR}")
  message(FATAL_ERROR "stderr does not match ${ERR}:\n${err}")
endif()
# Nothing half-written, no staging folder left behind.
file(GLOB left RELATIVE ${WORK} ${WORK}/* ${WORK}/.*)
list(SORT left)
if(NOT "${left}" STREQUAL "${FILES}")
  message(FATAL_ERROR "files left: '${left}', expected '${FILES}'")
endif()
if(DEFINED TREE)
  execute_process(COMMAND ${NOX} info ${WORK}/${OUT} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${TREE} expected)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "info of the result (exit ${rc}) differs from ${TREE}:\n${out}${err}")
  endif()
endif()
if(DEFINED HEAD)
  file(READ ${WORK}/${OUT} head LIMIT 256)
  string(FIND "${head}" "${HEAD}" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${OUT} does not start with '${HEAD}':\n${head}")
  endif()
endif()

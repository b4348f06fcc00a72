# Runs the host tool once and checks its exit code, its standard output
# against a file and its standard error against a pattern.
#   cmake -DNOX=... -DRC=... -DOUT=<file or -> -DERR=<regex or -> -DARGS=a;b -P RunNox.cmake
execute_process(COMMAND ${NOX} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${RC}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT OUT STREQUAL "-")
  file(READ ${OUT} expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "stdout differs from ${OUT}:\n${out}")
  endif()
endif()
if(NOT ERR STREQUAL "-")
  if(NOT err MATCHES "${ERR}")
    message(FATAL_ERROR "stderr does not match ${ERR}:\n${err}")
  endif()
endif()

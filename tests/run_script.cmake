# Runs one golden script and compares what it prints with NAME.out.
# A script may also have NAME.args (options for pelo-play, on one line), NAME.err
# (expected standard error) and NAME.status (expected exit status, 0 when absent), and
# files of its own (NAME.pem, ...), which it finds beside it.
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
set(options "")
if(EXISTS ${dir}/${name}.args)
  file(READ ${dir}/${name}.args options)
  string(STRIP "${options}" options)
  separate_arguments(options UNIX_COMMAND "${options}")
endif()
# A fresh preferences folder of its own, so that no script reads or writes the user's.
set(config ${CMAKE_CURRENT_BINARY_DIR}/config/${name})
file(REMOVE_RECURSE ${config})
file(MAKE_DIRECTORY ${config})
# A fresh working folder of its own, where the script runs and may write files: the
# script and its other files (NAME.* but its expected output, status and options) are
# copied there.
set(work ${CMAKE_CURRENT_BINARY_DIR}/work/${name})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(GLOB companions ${dir}/${name}.*)
foreach(companion ${companions})
  if(NOT companion MATCHES "\\.(out|err|status|args)$")
    file(COPY ${companion} DESTINATION ${work})
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${config} ${PLAYER} ${options} ${name}.pelo
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
set(expected_status 0)
if(EXISTS ${dir}/${name}.status)
  file(READ ${dir}/${name}.status expected_status)
  string(STRIP "${expected_status}" expected_status)
endif()
file(READ ${dir}/${name}.out expected_out)
if(NOT out STREQUAL expected_out)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual "${out}")
  message(FATAL_ERROR "${name}: standard output differs from ${name}.out\n--- got ---\n${out}--- stderr ---\n${err}")
endif()
if(EXISTS ${dir}/${name}.err)
  file(READ ${dir}/${name}.err expected_err)
  if(NOT err STREQUAL expected_err)
    message(FATAL_ERROR "${name}: standard error differs from ${name}.err\n--- got ---\n${err}")
  endif()
elseif(NOT err STREQUAL "" AND status EQUAL 0)
  message(FATAL_ERROR "${name}: unexpected standard error\n${err}")
endif()
if(NOT status STREQUAL expected_status)
  message(FATAL_ERROR "${name}: exit status ${status}, expected ${expected_status}\n${err}")
endif()

# Runs one golden script and compares what it prints with NAME.out.
# A script may also have NAME.err (expected standard error) and NAME.status
# (expected exit status, 0 when absent).
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
# A fresh preferences folder of its own, so that no script reads or writes the user's.
set(config ${CMAKE_CURRENT_BINARY_DIR}/config/${name})
file(REMOVE_RECURSE ${config})
file(MAKE_DIRECTORY ${config})
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${config} ${PLAYER} ${name}.pelo
  WORKING_DIRECTORY ${dir}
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

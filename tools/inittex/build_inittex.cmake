# Builds exe/inittex.ini: runs the definitions script with velrun, which saves what it defines.
# Called as: cmake -DVELRUN=... -DSCRIPT=... -DOUTPUT=... -P build_inittex.cmake
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${VELRUN} ${SCRIPT} OUTPUT_VARIABLE log ERROR_VARIABLE errors)
if(NOT EXISTS ${OUTPUT})
  message(FATAL_ERROR "inittex.ini was not written:\n${log}\n${errors}")
endif()

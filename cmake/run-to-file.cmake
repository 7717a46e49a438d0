# Runs PROGRAM with ARGS (one string, split at spaces) and writes what it
# prints to OUTPUT; a failing run fails the build and leaves OUTPUT as it was.
#   cmake -DPROGRAM=FILE -DARGS="help --man" -DOUTPUT=FILE -P run-to-file.cmake
separate_arguments(arguments UNIX_COMMAND "${ARGS}")
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${PROGRAM}" ${arguments} OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: ${status}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")

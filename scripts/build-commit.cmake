# Writes OUTPUT, a header defining MOTES_BUILD_COMMIT (the source's git
# commit, "-dirty" with uncommitted changes) for `motes --version`. Run on
# every build; the file is rewritten only when the text changes, so nothing
# recompiles otherwise.
#   cmake -DSOURCE=DIR -DOUTPUT=FILE -P build-commit.cmake
execute_process(COMMAND git -C "${SOURCE}" describe --always --dirty --abbrev=12
  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR commit STREQUAL "")
  set(commit "unknown")
endif()
set(text "#define MOTES_BUILD_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()

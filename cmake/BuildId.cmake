# Writes OUTPUT with the build's commit (git describe), rewriting it only when it changed, so a new
# commit recompiles the one file that shows it. Run as a script: cmake -DSOURCE_DIR= -DOUTPUT= -P.
execute_process(COMMAND git -C "${SOURCE_DIR}" describe --always --dirty --abbrev=10
  OUTPUT_VARIABLE id OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR id STREQUAL "")
  set(id "-")
endif()
set(content "#pragma once\n#define KESTREL_BUILD_ID \"${id}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()

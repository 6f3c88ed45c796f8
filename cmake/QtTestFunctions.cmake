# Writes the test functions of a Qt Test program to OUTPUT, one name a line, without the "()".
# Run with cmake -P after each build of the program; a program that cannot list its functions
# fails the build instead of leaving its tests out.
execute_process(COMMAND ${PROGRAM} -functions
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${status})")
endif()
string(REGEX REPLACE "\\(\\)" "" listing "${listing}")
string(STRIP "${listing}" listing)
if(listing STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no test functions")
endif()
file(WRITE ${OUTPUT} "${listing}\n")

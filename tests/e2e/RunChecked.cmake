# Runs the end-to-end tests (PROGRAM) and fails when they fail or when a
# sanitizer wrote a report into REPORTS: the driven copies of the program
# report there, and their own exit status is not the test's.
file(REMOVE_RECURSE "${REPORTS}")
file(MAKE_DIRECTORY "${REPORTS}")
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status)
file(GLOB reports "${REPORTS}/*")
foreach(report IN LISTS reports)
  file(READ "${report}" text)
  message("${report}:\n${text}")
endforeach()
if(reports)
  message(FATAL_ERROR "the sanitizer reports above came from the end-to-end run")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the end-to-end tests failed (${status})")
endif()

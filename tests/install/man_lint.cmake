# cmake -DMANDOC=... -DPAGE=man/NAME.1 -P man_lint.cmake
# mandoc -Tlint -W warning exits 0 with nothing to say. The full lint, down
# to its style hints, says nothing either but one thing: the cross
# references between vistrak(1) and vistrak-tle(1), which mandoc cannot
# find before they are installed.
execute_process(COMMAND ${MANDOC} -Tlint -W warning ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "mandoc -Tlint -W warning ${PAGE} (status ${status}):\n${out}${err}")
endif()
execute_process(COMMAND ${MANDOC} -Tlint ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[^\n]*STYLE: referenced manual not found: Xr vistrak(-tle)? 1[^\n]*\n" ""
       left "${out}${err}")
if(NOT left STREQUAL "" OR status GREATER 1)
  message(FATAL_ERROR "mandoc -Tlint ${PAGE} (status ${status}):\n${out}${err}")
endif()

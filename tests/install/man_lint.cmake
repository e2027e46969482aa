# cmake -DMANDOC=... -DPAGE=man/NAME.1 -P man_lint.cmake
# Fails on any message of mandoc -Tlint, down to its style hints, but one:
# the cross references between vistrak(1) and vistrak-tle(1), which mandoc
# cannot find before they are installed.
execute_process(COMMAND ${MANDOC} -Tlint ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[^\n]*STYLE: referenced manual not found: Xr vistrak(-tle)? 1[^\n]*\n" ""
       left "${out}${err}")
if(NOT left STREQUAL "" OR status GREATER 1)
  message(FATAL_ERROR "mandoc -Tlint ${PAGE} (status ${status}):\n${out}${err}")
endif()

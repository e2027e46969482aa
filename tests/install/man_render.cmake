# cmake -DMANDOC=... -DPAGE=man/NAME.1 -P man_render.cmake
# The page as a reader sees it (mandoc -Tutf8): no two quote marks stand
# side by side, and every quote that opens is closed before the next one
# opens, so that a quoting macro nested in another shows as it should. Lint
# does not see such a fault; only the rendered text shows it.
execute_process(COMMAND ${MANDOC} -Tutf8 ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR out STREQUAL "")
  message(FATAL_ERROR "mandoc -Tutf8 ${PAGE} (status ${status}):\n${err}")
endif()
# The backspace sequences of bold and underline go first.
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${out}")
string(REGEX MATCH "(‘|’|“|”)(‘|’|“|”)[^\n]*" run "${text}")
if(run)
  message(FATAL_ERROR "${PAGE} renders a run of quote marks: ${run}")
endif()
# Each kind of quote on its own: the marks alone, in order, open and close
# by turns.
foreach(kind IN ITEMS single double)
  if(kind STREQUAL single)
    set(open "‘")
    set(close "’")
  else()
    set(open "“")
    set(close "”")
  endif()
  string(REGEX REPLACE "[<>]" "" marks "${text}")
  string(REPLACE "${open}" "<" marks "${marks}")
  string(REPLACE "${close}" ">" marks "${marks}")
  string(REGEX REPLACE "[^<>]" "" marks "${marks}")
  if(NOT marks MATCHES "^(<>)*$")
    message(FATAL_ERROR "${PAGE}: the ${kind} quotes do not open and close by turns "
                        "(< opens, > closes): ${marks}")
  endif()
endforeach()

# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DBINDIR=bin -DMANDIR=share/man
#       -DDOCDIR=share/doc/vistrak -DCONVERTER=0|1 -P install_check.cmake
# Installs the build into an empty prefix and checks what lands there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()

set(expected ${BINDIR}/vistrak ${MANDIR}/man1/vistrak.1 ${DOCDIR}/README.md
             ${DOCDIR}/vistrak.dat ${DOCDIR}/garden.mask ${DOCDIR}/tle/iss.3le)
# Every example file, where the documents' commands look for it: examples/X
# of the source tree is DOCDIR/X once installed.
file(GLOB_RECURSE examples RELATIVE ${SOURCE_DIR}/examples ${SOURCE_DIR}/examples/*)
list(FILTER examples EXCLUDE REGEX "^pictures/")
foreach(example IN LISTS examples)
  list(APPEND expected ${DOCDIR}/${example})
endforeach()
# Every examples/ file that the README, its pages and the manual pages name.
file(GLOB pages RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*.md)
foreach(document IN ITEMS README.md man/vistrak.1 man/vistrak-tle.1 ${pages})
  file(READ ${SOURCE_DIR}/${document} text)
  string(REGEX MATCHALL "examples/[A-Za-z0-9_./-]*[A-Za-z0-9_]" named "${text}")
  foreach(path IN LISTS named)
    if(path MATCHES "^examples/pictures")
      continue()
    endif()
    if(NOT EXISTS ${SOURCE_DIR}/${path})
      message(FATAL_ERROR "${document} names ${path}, which is not in the source tree")
    endif()
    if(NOT IS_DIRECTORY ${SOURCE_DIR}/${path})
      string(SUBSTRING "${path}" 9 -1 installed)
      list(APPEND expected ${DOCDIR}/${installed})
    endif()
  endforeach()
endforeach()
# Every picture the installed README shows and every page it links to,
# where its link points.
file(READ ${PREFIX}/${DOCDIR}/README.md readme)
string(REGEX MATCHALL "\\(docs/[^)]*\\.(svg|md)" links "${readme}")
if(NOT links)
  message(FATAL_ERROR "the installed README shows no picture of docs/")
endif()
foreach(link IN LISTS links)
  string(SUBSTRING "${link}" 1 -1 picture)
  list(APPEND expected ${DOCDIR}/${picture})
endforeach()
if(CONVERTER)
  list(APPEND expected ${BINDIR}/vistrak-tle ${MANDIR}/man1/vistrak-tle.1)
endif()
foreach(path IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "cmake --install left out ${path}")
  endif()
endforeach()

# The installed program runs on its own, away from the build folder.
execute_process(COMMAND ${PREFIX}/${BINDIR}/vistrak --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "vistrak 1.0\n")
  message(FATAL_ERROR "installed vistrak --version gave status ${status}: '${out}'")
endif()
if(CONVERTER)
  execute_process(COMMAND ${PREFIX}/${BINDIR}/vistrak-tle --help
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "installed vistrak-tle --help gave status ${status}")
  endif()
endif()
# Without vistrak.dat, the installed program points at the installed example.
file(MAKE_DIRECTORY ${PREFIX}/empty)
execute_process(COMMAND ${PREFIX}/${BINDIR}/vistrak 0 WORKING_DIRECTORY ${PREFIX}/empty
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}${err}" "copy ${PREFIX}/${DOCDIR}/vistrak.dat there" at)
if(at LESS 0)
  message(FATAL_ERROR "installed vistrak without vistrak.dat (status ${status}) does not name "
                      "${PREFIX}/${DOCDIR}/vistrak.dat:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})

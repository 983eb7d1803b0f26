# A library sees only its own include roots and those of what it links, so
# reaching for a header of another library does not build: the probe fails
# to compile with the roots ROOTS alone, for the header HEADER it names, and
# compiles once the root MISSING is there too (so the failure is the roots'
# doing).
#   cmake -DCXX=c++ -DINCLUDE=build/include -DPROBE=ConsoleReachesPosix.cpp
#         -DROOTS=console -DMISSING=posix -DHEADER=posix/UniqueFd.h -P CheckIncludeRoots.cmake
function(compile result output)
  set(flags -std=c++20 -fsyntax-only)
  foreach(root ${ARGN})
    list(APPEND flags -I${INCLUDE}/${root})
  endforeach()
  execute_process(COMMAND ${CXX} ${flags} ${PROBE}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

compile(alone text ${ROOTS})
if(alone EQUAL 0)
  message(FATAL_ERROR "the include roots ${ROOTS} reach ${HEADER}")
endif()
string(REPLACE "." "\\." header_pattern "${HEADER}")
if(NOT text MATCHES "${header_pattern}")
  message(FATAL_ERROR "the probe failed for another reason:\n${text}")
endif()
compile(both text ${ROOTS} ${MISSING})
if(NOT both EQUAL 0)
  message(FATAL_ERROR "the probe does not build even with the ${MISSING} root:\n${text}")
endif()

# A pure library sees only its own include roots, so reaching for a header
# of the terminal library does not build: the probe fails to compile with the
# console's root alone, for the terminal header it names, and compiles once
# the terminal's root is there too (so the failure is the root's doing).
#   cmake -DCXX=c++ -DINCLUDE=build/include -DPROBE=ReachesTheTerminal.cpp -P CheckIncludeRoots.cmake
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

compile(alone text console)
if(alone EQUAL 0)
  message(FATAL_ERROR "the console's include root reaches the terminal library's headers")
endif()
if(NOT text MATCHES "terminal/UniqueFd\\.h")
  message(FATAL_ERROR "the probe failed for another reason:\n${text}")
endif()
compile(both text console terminal)
if(NOT both EQUAL 0)
  message(FATAL_ERROR "the probe does not build even with the terminal's root:\n${text}")
endif()

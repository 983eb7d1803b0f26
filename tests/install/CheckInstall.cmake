# Installs the build into a scratch prefix and checks that the program and its
# manual page land where a Linux user looks for them.
set(prefix "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/kadlemor share/man/man1/kadlemor.1)
  if(NOT EXISTS "${prefix}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
find_program(MAN man)
if(MAN)
  execute_process(COMMAND "${MAN}" -l "${prefix}/share/man/man1/kadlemor.1"
                  RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE problems)
  if(NOT result EQUAL 0 OR NOT page MATCHES "EXIT STATUS")
    message(FATAL_ERROR "the manual page does not render: ${problems}")
  endif()
endif()
file(REMOVE_RECURSE "${prefix}")

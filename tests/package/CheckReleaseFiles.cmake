# The release as project(VERSION) sets it, and the MIT licence of LICENSE,
# where each file beside the code repeats them: the news, both manual pages,
# the Debian changelog and the Debian copyright.

set(problems)
function(complain)
  string(JOIN "" text ${ARGN})
  set(problems "${problems}\n  ${text}" PARENT_SCOPE)
endfunction()

file(STRINGS "${SOURCE_DIR}/NEWS" news LIMIT_COUNT 1)
if(NOT news MATCHES "^kadlemor ${VERSION} \\([0-9]+-[0-9][0-9]-[0-9][0-9]\\)$")
  complain("NEWS does not begin with kadlemor ${VERSION} (date): '${news}'")
endif()

foreach(page man/kadlemor.1 man/cs/kadlemor.1)
  file(STRINGS "${SOURCE_DIR}/${page}" title REGEX "^\\.TH ")
  if(NOT title MATCHES "^\\.TH KADLEMOR 1 \"[0-9]+-[0-9][0-9]-[0-9][0-9]\" \"kadlemor ${VERSION}\" ")
    complain("${page}: the title line does not carry an ISO date and kadlemor ${VERSION}: '${title}'")
  endif()
endforeach()

# The Debian revision follows the upstream release after its last dash.
file(STRINGS "${SOURCE_DIR}/debian/changelog" entry LIMIT_COUNT 1)
if(NOT entry MATCHES "^kadlemor \\(${VERSION}-[0-9]+\\) ")
  complain("debian/changelog does not begin with kadlemor (${VERSION}-N): '${entry}'")
endif()

# debian/copyright carries LICENSE's permission text word for word: each
# line indented by one blank, an empty line as " .".
file(READ "${SOURCE_DIR}/LICENSE" licence)
file(READ "${SOURCE_DIR}/debian/copyright" copyright)
string(FIND "${licence}" "Permission is hereby granted" start)
if(start LESS 0 OR NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) 2026 the kadlemor authors\n")
  complain("LICENSE is not the MIT licence of the kadlemor authors")
else()
  string(SUBSTRING "${licence}" ${start} -1 permission)
  string(REGEX REPLACE "\n$" "" permission "${permission}")
  string(REPLACE "\n\n" "\n.\n" permission "${permission}")
  string(REPLACE "\n" "\n " permission "${permission}")
  if(NOT copyright MATCHES "\nLicense: MIT\n")
    complain("debian/copyright names no MIT licence")
  endif()
  string(FIND "${copyright}" "\nLicense: MIT\n ${permission}\n" found)
  if(found LESS 0)
    complain("debian/copyright does not carry LICENSE's text")
  endif()
endif()
if(NOT copyright MATCHES "\nCopyright: 2026 the kadlemor authors\n")
  complain("debian/copyright does not name the kadlemor authors")
endif()

if(problems)
  message(FATAL_ERROR "release files out of step:${problems}")
endif()

# The changelog (changelog at the top of the source) holds one entry per
# release, newest first, in the format of Debian's changelogs; its newest
# entry must be this version. Included by the top CMakeLists.txt before the
# man pages, which carry that entry's date: CARDRESTORE_RELEASE_DATE, as
# YYYY-MM-DD, the day written in the entry's trailer line
# (" -- Name <address>  Fri, 25 Dec 2026 12:00:00 +0000"), so that the
# pages change with a release, never with the time of a build.
set(changelog ${PROJECT_SOURCE_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${PROJECT_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "changelog: its first line is not an entry's heading: ${newest}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "changelog: its newest entry is for version ${CMAKE_MATCH_1}; "
                      "project() says ${PROJECT_VERSION}. Add an entry for ${PROJECT_VERSION}.")
endif()

# The first trailer line is the newest entry's.
file(STRINGS ${changelog} trailer REGEX "^ -- " LIMIT_COUNT 1)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
string(JOIN "|" month_names ${months})
if(NOT trailer MATCHES "^ -- [^<>]+ <[^<>]+>  (Mon|Tue|Wed|Thu|Fri|Sat|Sun), ([0-9][0-9]?) (${month_names}) ([0-9][0-9][0-9][0-9]) [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [+-][0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "changelog: the newest entry's trailer line is not of the form "
                      "\" -- Name <address>  Fri, 25 Dec 2026 12:00:00 +0000\" (two spaces before the day): "
                      "\"${trailer}\"")
endif()
set(day ${CMAKE_MATCH_2})
list(FIND months ${CMAKE_MATCH_3} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${day}" length)
if(length EQUAL 1)
  string(PREPEND day 0)
endif()
if(month LESS 10)
  string(PREPEND month 0)
endif()
set(CARDRESTORE_RELEASE_DATE "${CMAKE_MATCH_4}-${month}-${day}")

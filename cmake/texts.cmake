# The program's texts, waits and the queue it asks of PulseAudio, read from
# its sources for the documents that CMake writes (the manual page, the
# packages' descriptions, the Windows README.txt) and for the shell tests
# (texts.sh in the build tree).
# The sources stay the one place each is written.

# Sets `variable` to the string constant `name` of `file`, C escapes kept.
function(ditwell_read_text variable file name)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${file} lines REGEX " ${name} = \"")
  if(NOT lines MATCHES " ${name} = \"(([^\"\\\\]|\\\\.)*)\"")
    message(FATAL_ERROR "${file}: no string constant ${name}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Sets `variable` to the wait `name` of sound/waits.h in seconds ("0.2").
function(ditwell_read_wait variable name)
  file(STRINGS ${PROJECT_SOURCE_DIR}/sound/waits.h lines REGEX " ${name}{")
  if(NOT lines MATCHES " ${name}{([0-9]+)}")
    message(FATAL_ERROR "sound/waits.h: no wait ${name}")
  endif()
  math(EXPR tenths "${CMAKE_MATCH_1} / 100")
  math(EXPR whole "${tenths} / 10")
  math(EXPR rest "${tenths} % 10")
  set(${variable} "${whole}.${rest}" PARENT_SCOPE)
endfunction()

ditwell_read_text(DITWELL_PROMPT dialogue/texts.h PROMPT)
ditwell_read_text(DITWELL_HEADING dialogue/texts.h HEADING)
ditwell_read_text(DITWELL_RULE dialogue/texts.h RULE)
ditwell_read_text(DITWELL_REFUSAL dialogue/texts.h REFUSAL)
ditwell_read_text(DITWELL_BOOK_IN_WORDS morse/morse_book.h BOOK_IN_WORDS)
ditwell_read_wait(DITWELL_DOT_WAIT DOT_WAIT)
ditwell_read_wait(DITWELL_OTHER_WAIT OTHER_WAIT)
ditwell_read_text(DITWELL_PULSE_QUEUE_MS sound/server_queue.cpp PULSE_QUEUE_MS)

# For documents: the prompt's first line, and the texts without their line break.
string(REGEX REPLACE "\\\\n.*" "" DITWELL_PROMPT_LINE "${DITWELL_PROMPT}")
string(REGEX REPLACE "\\\\n$" "" DITWELL_REFUSAL_LINE "${DITWELL_REFUSAL}")
string(REGEX REPLACE "\\\\n$" "" DITWELL_RULE_LINE "${DITWELL_RULE}")
string(LENGTH "${DITWELL_RULE_LINE}" DITWELL_RULE_LENGTH)
# The same in a manual page, where a hyphen-minus is written \-.
# and a blank that must not break or stretch "\ ".
foreach(text PROMPT_LINE REFUSAL_LINE RULE_LINE HEADING)
  string(REPLACE "-" "\\-" DITWELL_${text}_ROFF "${DITWELL_${text}}")
endforeach()
string(REPLACE " " "\\ " DITWELL_HEADING_ROFF "${DITWELL_HEADING_ROFF}")

# For tests/*.sh, as printf formats: UTF-8 and "\n" as the program writes them.
file(WRITE ${PROJECT_BINARY_DIR}/texts.sh "\
# Written by cmake/texts.cmake from the program's sources; printf formats.
PROMPT='${DITWELL_PROMPT}'
HEADING='${DITWELL_HEADING}'
RULE='${DITWELL_RULE}'
REFUSAL='${DITWELL_REFUSAL}'
")

# The release: its version is project()'s, which the changelog's newest
# entry must name; its date, for the manual page, is that entry's.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog)
list(GET changelog 0 newest)
if(NOT newest MATCHES "^ditwell \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: its newest entry (${newest}) is not version ${PROJECT_VERSION}")
endif()
list(FILTER changelog INCLUDE REGEX "^ -- ")
list(GET changelog 0 trailer)
if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "packaging/changelog: no date in ${trailer}")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
set(day ${CMAKE_MATCH_1})
if(month LESS 10)
  set(month 0${month})
endif()
if(day LESS 10)
  set(day 0${day})
endif()
set(DITWELL_RELEASE_DATE "${CMAKE_MATCH_3}-${month}-${day}")

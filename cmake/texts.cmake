# The program's texts, waits, clip limits and the queue it asks of PulseAudio, read from
# its sources for the documents that CMake writes (the manual page, the
# packages' descriptions, the READMEs of the tarball and the zip) and for
# the shell tests (texts.sh in the build tree).
# The sources stay the one place each is written.

# The files read here: a change to one of them configures the tree again
# at the next build, so that the documents never show an old text.
set(DITWELL_TEXT_SOURCES
  dialogue/texts.cpp dialogue/interrupt.h morse/morse_book.cpp sound/waits.h sound/server_queue.cpp
  util/fail.h sound/load_clip.cpp packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DITWELL_TEXT_SOURCES})

# Sets `variable` to the string constant `name` of `file`, C escapes kept.
function(ditwell_read_text variable file name)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${file} lines REGEX " ${name} = \"")
  if(NOT lines MATCHES " ${name} = \"(([^\"\\\\]|\\\\.)*)\"")
    message(FATAL_ERROR "${file}: no string constant ${name}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Sets `variable` to the duration `name{<milliseconds>}` of sound/waits.h in
# seconds, exactly: 200 is "0.2", 250 "0.25", 2000 "2".
function(ditwell_read_wait variable name)
  file(STRINGS ${PROJECT_SOURCE_DIR}/sound/waits.h lines REGEX " ${name}{")
  if(NOT lines MATCHES " ${name}{([0-9]+)}")
    message(FATAL_ERROR "sound/waits.h: no wait ${name}")
  endif()
  math(EXPR whole "${CMAKE_MATCH_1} / 1000")
  math(EXPR thousandths "${CMAKE_MATCH_1} % 1000 + 1000")
  string(SUBSTRING "${thousandths}" 1 3 fraction)
  string(REGEX REPLACE "0+$" "" fraction "${fraction}")
  if(fraction STREQUAL "")
    set(${variable} "${whole}" PARENT_SCOPE)
  else()
    set(${variable} "${whole}.${fraction}" PARENT_SCOPE)
  endif()
endfunction()

# Sets `variable` to the whole number `name` of `file` ("name = 5;").
function(ditwell_read_number variable file name)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${file} lines REGEX " ${name} = [0-9]+")
  if(NOT lines MATCHES " ${name} = ([0-9]+)")
    message(FATAL_ERROR "${file}: no number ${name}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

ditwell_read_text(DITWELL_PROMPT dialogue/texts.cpp PROMPT)
ditwell_read_text(DITWELL_HEADING dialogue/texts.cpp HEADING)
ditwell_read_text(DITWELL_RULE dialogue/texts.cpp RULE)
ditwell_read_text(DITWELL_REFUSAL dialogue/texts.cpp REFUSAL)
ditwell_read_text(DITWELL_END_OF_INPUT_WORDS dialogue/texts.cpp END_OF_INPUT)
ditwell_read_text(DITWELL_INTERRUPTED_WORDS dialogue/interrupt.h INTERRUPTED_WORDS)
ditwell_read_text(DITWELL_DIAGNOSTIC_PREFIX util/fail.h DIAGNOSTIC_PREFIX)
ditwell_read_text(DITWELL_BOOK_IN_WORDS morse/morse_book.cpp BOOK_IN_WORDS)
ditwell_read_wait(DITWELL_DOT_WAIT DOT_WAIT)
ditwell_read_wait(DITWELL_OTHER_WAIT OTHER_WAIT)
ditwell_read_wait(DITWELL_STALL_LIMIT STALL_LIMIT)
ditwell_read_text(DITWELL_PULSE_QUEUE_MS sound/server_queue.cpp PULSE_QUEUE_MS)
ditwell_read_number(DITWELL_CLIP_LIMIT_MIB sound/load_clip.cpp CLIP_LIMIT_MIB)
ditwell_read_number(DITWELL_CLIP_LIMIT_MINUTES sound/load_clip.cpp CLIP_LIMIT_MINUTES)

# For documents: the prompt's first line, the texts without their line
# break, and the two diagnostics the manual page names.
string(REGEX REPLACE "\\\\n.*" "" DITWELL_PROMPT_LINE "${DITWELL_PROMPT}")
string(REGEX REPLACE "\\\\n$" "" DITWELL_REFUSAL_LINE "${DITWELL_REFUSAL}")
string(REGEX REPLACE "\\\\n$" "" DITWELL_RULE_LINE "${DITWELL_RULE}")
string(LENGTH "${DITWELL_RULE_LINE}" DITWELL_RULE_LENGTH)
set(DITWELL_END_OF_INPUT "${DITWELL_DIAGNOSTIC_PREFIX}${DITWELL_END_OF_INPUT_WORDS}")
set(DITWELL_INTERRUPTED "${DITWELL_DIAGNOSTIC_PREFIX}${DITWELL_INTERRUPTED_WORDS}")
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
END_OF_INPUT='${DITWELL_END_OF_INPUT}\\n'
INTERRUPTED='${DITWELL_INTERRUPTED}\\n'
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

# Writes "<program>.version" beside a built program: the version the program was built
# with, "a.b.c.d", which the other programs read (a newer program in the data root, the
# updater's check of the main program). Called as
#   cmake -DPROGRAM=<path> -DVERSION=<a.b.c.d> -P WriteVersionFile.cmake
if(NOT PROGRAM OR NOT VERSION)
  message(FATAL_ERROR "WriteVersionFile: PROGRAM and VERSION are needed")
endif()
set(_text "${VERSION}\n")
set(_file "${PROGRAM}.version")
if(EXISTS "${_file}")
  file(READ "${_file}" _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE "${_file}.tmp" "${_text}")
file(RENAME "${_file}.tmp" "${_file}")

# Writes the header of the programs' version (cmake -P, at every build):
# the project's version, the git description of the source tree when it is
# a clone of its own (empty for a tarball or a package's copy of the tree,
# unless GIT_DESCRIPTION gives one), and the AdPlug version built with. The
# header is replaced only when its text changes, so an unchanged version
# rebuilds nothing.
#   cmake -DSOURCE_DIR=... -DOUT=... -DVERSION=... -DADPLUG_VERSION=...
#         [-DGIT_DESCRIPTION=...] -P version.cmake
set(description "${GIT_DESCRIPTION}")
set(asked FALSE)
if(description STREQUAL "" AND EXISTS "${SOURCE_DIR}/.git")
  find_program(GIT_PROGRAM git)
  if(GIT_PROGRAM)
    # Only a tree that is the top of its own clone: a copy unpacked inside
    # another clone must not take that clone's description.
    execute_process(COMMAND ${GIT_PROGRAM} -C "${SOURCE_DIR}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0)
      get_filename_component(top "${top}" REALPATH)
      get_filename_component(source "${SOURCE_DIR}" REALPATH)
      if(top STREQUAL source)
        execute_process(COMMAND ${GIT_PROGRAM} -C "${SOURCE_DIR}" describe --tags --always --dirty
                        OUTPUT_VARIABLE description OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status
                        ERROR_QUIET)
        if(status EQUAL 0)
          set(asked TRUE)
        else()
          set(description "")
        endif()
      endif()
    endif()
  endif()
  # A clone git will not read (another user's, as under sudo make install)
  # keeps the description the last build found, so nothing is rebuilt.
  if(NOT asked AND EXISTS "${OUT}")
    file(STRINGS "${OUT}" last REGEX "^#define SFXED_GIT_DESCRIPTION ")
    string(REGEX REPLACE "^#define SFXED_GIT_DESCRIPTION \"(.*)\"$" "\\1" description "${last}")
  endif()
endif()
# The texts go into C string literals.
string(REGEX REPLACE "[^-A-Za-z0-9._+~]" "" description "${description}")
string(REGEX REPLACE "[^-A-Za-z0-9._+~]" "" ADPLUG_VERSION "${ADPLUG_VERSION}")
file(WRITE "${OUT}.tmp"
  "// Made by dist/version.cmake at build time.\n"
  "#pragma once\n"
  "#define SFXED_VERSION \"${VERSION}\"\n"
  "#define SFXED_GIT_DESCRIPTION \"${description}\"\n"
  "#define SFXED_ADPLUG_VERSION \"${ADPLUG_VERSION}\"\n")
configure_file("${OUT}.tmp" "${OUT}" COPYONLY)
file(REMOVE "${OUT}.tmp")

# What an installed sfxed consists of, and where `make install` and the
# Debian package put it (GNU's directories under the prefix):
#   bin/sfxed, bin/sfxtool
#   share/man/man1/sfxed.1, sfxtool.1     made from the programs' --help
#   share/bash-completion/completions/sfxtool, sfxed
#   share/zsh/site-functions/_sfxtool     (the package: zsh/vendor-completions)
#   share/sfxed/player/                   the DOS player's sources, once player/ exists
#   share/sfxed/web/                      the web page, when SFXED_WEB_PAGE names a built one
#   share/doc/sfxed/                      README.md, HACKING.md, docs/
include(GNUInstallDirs)

# The manual pages: tools/manpage reads the programs' --help texts (every
# command's, for sfxtool), so the pages are remade whenever a program is.
add_executable(manpage tools/manpage.cpp)
set(SFXED_MAN_PAGES "")
foreach(program sfxtool sfxed)
  if(NOT TARGET ${program})
    continue()  # a build without the desktop program
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND manpage $<TARGET_FILE:${program}> ${CMAKE_SOURCE_DIR}/dist/man/${program}.1.in ${page}
    DEPENDS manpage ${program} ${CMAKE_SOURCE_DIR}/dist/man/${program}.1.in
    COMMENT "Making the manual page ${program}(1) from its --help")
  list(APPEND SFXED_MAN_PAGES ${page})
endforeach()

# zsh's completion runs the bash completion's functions in a bash of their
# own; it carries them, so that it needs no path to the bash file.
set(SFXED_BASH_COMPLETION ${CMAKE_SOURCE_DIR}/dist/completion/sfxed.bash)
set(SFXED_ZSH_COMPLETION ${CMAKE_BINARY_DIR}/completion/_sfxtool)
add_custom_command(OUTPUT ${SFXED_ZSH_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -DBASH=${SFXED_BASH_COMPLETION} -DZSH=${CMAKE_SOURCE_DIR}/dist/completion/_sfxtool.in
          -DOUT=${SFXED_ZSH_COMPLETION} -P ${CMAKE_SOURCE_DIR}/dist/zsh-completion.cmake
  DEPENDS ${SFXED_BASH_COMPLETION} ${CMAKE_SOURCE_DIR}/dist/completion/_sfxtool.in
          ${CMAKE_SOURCE_DIR}/dist/zsh-completion.cmake
  COMMENT "Making the zsh completion")
add_custom_target(manpages_and_completion ALL DEPENDS ${SFXED_MAN_PAGES} ${SFXED_ZSH_COMPLETION})

set(SFXED_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    CACHE STRING "Where the bash completion goes, under the prefix")
set(SFXED_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/site-functions
    CACHE STRING "Where the zsh completion goes, under the prefix")

install(TARGETS sfxtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET sfxed)
  install(TARGETS sfxed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${SFXED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads completions/NAME when NAME is first completed.
install(FILES ${SFXED_BASH_COMPLETION} DESTINATION ${SFXED_BASH_COMPLETION_DIR} RENAME sfxtool)
if(TARGET sfxed)
  install(FILES ${SFXED_BASH_COMPLETION} DESTINATION ${SFXED_BASH_COMPLETION_DIR} RENAME sfxed)
endif()
install(FILES ${SFXED_ZSH_COMPLETION} DESTINATION ${SFXED_ZSH_COMPLETION_DIR})
install(FILES README.md HACKING.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The player's sources, whatever player/ holds; a tree without it installs
# none (the glob notices the folder when it comes).
file(GLOB_RECURSE SFXED_PLAYER_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/player/*)
if(SFXED_PLAYER_FILES)
  install(DIRECTORY player/ DESTINATION ${CMAKE_INSTALL_DATADIR}/sfxed/player)
endif()

# The web page is built apart (make web, with emscripten and AdPlug's source
# from Debian's archive); it is installed when SFXED_WEB_PAGE, at install
# time, names the folder it was built into, its build tree (.build) left
# out. make install names build-web; the package names none.
install(CODE "
  set(page \"\$ENV{SFXED_WEB_PAGE}\")
  if(NOT page STREQUAL \"\" AND EXISTS \"\${page}/index.html\")
    file(GLOB entries LIST_DIRECTORIES true \"\${page}/*\")
    list(FILTER entries EXCLUDE REGEX \"/[.][^/]*$\")
    file(INSTALL \${entries} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/sfxed/web\")
  elseif(NOT page STREQUAL \"\")
    message(STATUS \"No web page in \${page} (make web builds it): not installed\")
  endif()
")

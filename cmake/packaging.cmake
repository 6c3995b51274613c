# What `cmake --install` puts where, and how CPack packs it: a Debian
# package on Linux, a zip of one folder on Windows. scripts/package.sh makes
# both.
include(GNUInstallDirs)

# The version's one source is project() in CMakeLists.txt.
set(CPACK_PACKAGE_NAME ditwell)
set(CPACK_PACKAGE_VENDOR "the ditwell authors")
set(CPACK_PACKAGE_CONTACT "the ditwell authors <ditwell@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn typed lines into Morse code, show them and beep them")
set(CPACK_PACKAGE_DESCRIPTION "\
ditwell asks for a line of text, turns it into International Morse Code,
writes the code with a bullet for each dot and a hyphen for each dash,
and plays it with a short and a long beep.
It knows ${DITWELL_BOOK_IN_WORDS},
and capitals and other letters that lower-case to one of them (such as
the Kelvin sign), and refuses a line with any other character.")
set(CPACK_STRIP_FILES ON)
# Folders as files are: of the same modes whatever the umask of whoever
# packs them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # One folder, ditwell-<version>/: the program beside assets\fx, since
  # Windows starts a double-clicked program in the program's folder. The
  # texts are for Notepad, in CR LF.
  install(TARGETS ditwell RUNTIME DESTINATION .)
  install(FILES assets/fx/short_beep.mp3 assets/fx/long_beep.mp3 DESTINATION assets/fx)
  configure_file(packaging/README-windows.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
    DESTINATION .)
  # ditwell.exe carries SDL2, SDL2_mixer, ICU and libmpg123 linked in; their
  # licences, which scripts/static_libs.sh keeps beside the libraries, go
  # with it (libmpg123's LGPL asks that a user can relink it: the sources
  # and that script rebuild ditwell.exe with another).
  install(DIRECTORY ${DITWELL_WINDOWS_LIBS}/share/licenses/ DESTINATION licenses)
  set(CPACK_GENERATOR ZIP)
  # The folder's name, which CPack also gives the zip; scripts/package.sh
  # adds the system to the zip's name.
  set(CPACK_PACKAGE_FILE_NAME ditwell-${PROJECT_VERSION})
else()
  # The program in a folder of its own under lib, the beeps under share, and
  # a launcher on the PATH that starts the program where the beeps lie.
  # scripts/package.sh sets CMAKE_INSTALL_LIBEXECDIR to lib, as Debian has it.
  set(DITWELL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/ditwell)
  set(DITWELL_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/ditwell)
  set(DITWELL_PROGRAM ${CMAKE_INSTALL_PREFIX}/${DITWELL_PROGRAM_DIR}/ditwell)

  install(TARGETS ditwell RUNTIME DESTINATION ${DITWELL_PROGRAM_DIR})
  install(FILES assets/fx/short_beep.mp3 assets/fx/long_beep.mp3
    DESTINATION ${CMAKE_INSTALL_DATADIR}/ditwell/assets/fx)
  configure_file(packaging/ditwell.in launcher/ditwell @ONLY)
  install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/launcher/ditwell DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The machine the program runs on, for the tarball's README, and the
  # Debian architecture of its package, from the build's line of
  # scripts/builds.tsv; a tree of this machine's own takes the line of the
  # portable program for the same machine.
  set(package_build ${DITWELL_BUILD})
  if(NOT this_build_deb_arch)
    foreach(name IN LISTS DITWELL_BUILD_NAMES)
      ditwell_build(${name} candidate)
      if(candidate_deb_arch AND candidate_triplet MATCHES "^${CMAKE_SYSTEM_PROCESSOR}-")
        set(package_build ${name})
      endif()
    endforeach()
  endif()
  ditwell_build(${package_build} package)
  set(DITWELL_MACHINE "${package_machine}")
  set(DITWELL_PACKAGE_ARCH "${package_deb_arch}")
  if(NOT package_deb_arch)
    set(DITWELL_MACHINE ${CMAKE_SYSTEM_PROCESSOR})
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE DITWELL_PACKAGE_ARCH
      OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  string(LENGTH "ditwell ${PROJECT_VERSION} for Linux (${DITWELL_MACHINE})" title_length)
  string(REPEAT "=" ${title_length} DITWELL_README_TITLE_RULE)

  # The manual page and the changelog, compressed as Debian wants them:
  # gzip -9, without the name and time stamp that lintian objects to.
  set(DITWELL_COPYRIGHT_FILE ${CMAKE_INSTALL_FULL_DOCDIR}/copyright)
  configure_file(packaging/ditwell.1.in ditwell.1 @ONLY)
  add_custom_command(OUTPUT ditwell.1.gz
    COMMAND gzip -9n -c ditwell.1 > ditwell.1.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/ditwell.1)
  add_custom_command(OUTPUT changelog.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > changelog.gz
    DEPENDS packaging/changelog)
  add_custom_target(documents ALL DEPENDS
    ${CMAKE_CURRENT_BINARY_DIR}/ditwell.1.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ditwell.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

  if(DITWELL_PORTABLE_LIBS)
    # The portable program also goes in a folder of its own for a tarball,
    # ditwell-<version>/: the program beside assets/fx, which it reads under
    # the folder it is started in, its manual page, a README, and the
    # licences of the libraries linked into it (scripts/portable.sh packs
    # it; a plain install leaves it out).
    set(folder ditwell-${PROJECT_VERSION})
    install(TARGETS ditwell RUNTIME DESTINATION ${folder} COMPONENT folder EXCLUDE_FROM_ALL)
    install(FILES assets/fx/short_beep.mp3 assets/fx/long_beep.mp3
      DESTINATION ${folder}/assets/fx COMPONENT folder EXCLUDE_FROM_ALL)
    configure_file(packaging/README-linux.txt.in README.txt @ONLY)
    # Its manual page names the paths its README.txt installs it into by
    # hand, with a launcher like the package's, not the package's own.
    set(package_data_dir ${DITWELL_DATA_DIR})
    set(package_program ${DITWELL_PROGRAM})
    set(DITWELL_DATA_DIR /opt/ditwell)
    set(DITWELL_PROGRAM /opt/ditwell/ditwell)
    set(DITWELL_COPYRIGHT_FILE LICENSE)
    configure_file(packaging/ditwell.1.in folder-page/ditwell.1 @ONLY)
    set(DITWELL_DATA_DIR ${package_data_dir})
    set(DITWELL_PROGRAM ${package_program})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/folder-page/ditwell.1 ${CMAKE_CURRENT_BINARY_DIR}/README.txt LICENSE
      DESTINATION ${folder} COMPONENT folder EXCLUDE_FROM_ALL)
    install(DIRECTORY ${DITWELL_PORTABLE_LIBS}/share/licenses/ DESTINATION ${folder}/licenses
      COMPONENT folder EXCLUDE_FROM_ALL)
    # The package carries the same licences beside its copyright file.
    install(DIRECTORY ${DITWELL_PORTABLE_LIBS}/share/licenses/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/licenses)
    # Linked in on purpose, which lintian asks to say.
    install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
      RENAME ditwell)
    # The sound libraries SDL loads when the program starts, if they are
    # there, under the names they have had across releases.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "libpulse0, libasound2t64 | libasound2, libpipewire-0.3-0t64 | libpipewire-0.3-0, libdbus-1-3")
  endif()

  set(CPACK_GENERATOR DEB)
  # The package holds the paths the launcher and the manual page name.
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies are what dpkg-shlibdeps finds the program linked to.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A cross build packs for its build's architecture; CPack would take the
  # machine's.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DITWELL_PACKAGE_ARCH})
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)

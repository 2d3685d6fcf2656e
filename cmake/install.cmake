# Install rules for the Linux build: the program, its menu entry and its icon
# in the hicolor theme, where desktops look up Icon=quorvel, its AppStream
# metainfo, its manual page, its README and the notices of the code linked into it.
# Include after the platform has defined the quorvel target.
if(NOT WIN32)
  include(GNUInstallDirs)

  if(NOT TARGET quorvel)
    message(FATAL_ERROR "cmake/install.cmake: include it after the quorvel target is defined")
  endif()

  set(quorvel_app_dir ${CMAKE_CURRENT_LIST_DIR}/../src/app)

  install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Desktops and software centres know the program by one reverse-DNS id: the menu
  # entry's file name, the AppStream component and its launchable.
  set(quorvel_app_id io.github.quorvel.Quorvel)
  install(FILES ${quorvel_app_dir}/quorvel.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          RENAME ${quorvel_app_id}.desktop)
  install(FILES ${quorvel_app_dir}/quorvel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
  install(FILES ${quorvel_app_dir}/quorvel.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # The release date is the build's SOURCE_DATE_EPOCH (the last commit's time when
  # scripts/release.sh builds), so the same source gives the same files.
  string(TIMESTAMP QUORVEL_RELEASE_DATE "%Y-%m-%d" UTC)
  # The release's notes are its entry in NEWS.md: after "## VERSION", items that start
  # with "- " and go on in lines indented by two spaces.
  file(READ ${CMAKE_CURRENT_LIST_DIR}/../NEWS.md quorvel_news)
  set(quorvel_heading "\n## ${PROJECT_VERSION}\n")
  string(FIND "${quorvel_news}" "${quorvel_heading}" quorvel_at)
  if(quorvel_at EQUAL -1)
    message(FATAL_ERROR "NEWS.md has no entry \"## ${PROJECT_VERSION}\" for this version")
  endif()
  string(LENGTH "${quorvel_heading}" quorvel_length)
  math(EXPR quorvel_at "${quorvel_at} + ${quorvel_length} - 1")
  string(SUBSTRING "${quorvel_news}" ${quorvel_at} -1 quorvel_news)
  string(FIND "${quorvel_news}" "\n## " quorvel_at)
  string(SUBSTRING "${quorvel_news}" 0 ${quorvel_at} quorvel_news)
  # Text for XML. A semicolon would split CMake's list of items, so it waits under
  # another name until the item is taken from the list (&#59; holds one too).
  string(REPLACE "&" "&amp;" quorvel_news "${quorvel_news}")
  string(REPLACE "<" "&lt;" quorvel_news "${quorvel_news}")
  string(REPLACE ">" "&gt;" quorvel_news "${quorvel_news}")
  string(REPLACE ";" "@QUORVEL_SEMICOLON@" quorvel_news "${quorvel_news}")
  string(REGEX REPLACE "\n  +" " " quorvel_news "${quorvel_news}")
  string(REGEX MATCHALL "\n- [^\n]+" quorvel_items "${quorvel_news}")
  if(NOT quorvel_items)
    message(FATAL_ERROR "NEWS.md: the entry for ${PROJECT_VERSION} has no \"- \" items")
  endif()
  set(QUORVEL_RELEASE_NOTES "")
  foreach(quorvel_item IN LISTS quorvel_items)
    string(SUBSTRING "${quorvel_item}" 3 -1 quorvel_item)
    string(REPLACE "@QUORVEL_SEMICOLON@" ";" quorvel_item "${quorvel_item}")
    string(APPEND QUORVEL_RELEASE_NOTES "\n          <li>${quorvel_item}</li>")
  endforeach()
  set(quorvel_linux_dir ${CMAKE_CURRENT_LIST_DIR}/../packaging/linux)
  configure_file(${quorvel_linux_dir}/${quorvel_app_id}.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/packaging/${quorvel_app_id}.metainfo.xml @ONLY)
  configure_file(${quorvel_linux_dir}/quorvel.1.in ${CMAKE_BINARY_DIR}/packaging/quorvel.1
                 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${quorvel_app_id}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/quorvel.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The README is where the manual page sends a reader for bug reports and the source.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/../THIRD-PARTY.md ${CMAKE_CURRENT_LIST_DIR}/../README.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

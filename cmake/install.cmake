# Install rules for the Linux build: the program, its menu entry and its icon
# in the hicolor theme, where desktops look up Icon=quorvel. Include after the
# platform has defined the quorvel target.
if(NOT WIN32)
  include(GNUInstallDirs)

  if(NOT TARGET quorvel)
    message(FATAL_ERROR "cmake/install.cmake: include it after the quorvel target is defined")
  endif()

  set(quorvel_app_dir ${CMAKE_CURRENT_LIST_DIR}/../src/app)

  install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${quorvel_app_dir}/quorvel.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${quorvel_app_dir}/quorvel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
endif()

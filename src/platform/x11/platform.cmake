# The Linux widget set (our own, on Xlib) and the quorvel executable.
find_package(X11 REQUIRED)
if(NOT X11_X11_xcb_FOUND)
  message(FATAL_ERROR "libX11-xcb and its headers are missing (Debian: libx11-xcb-dev)")
endif()
if(NOT X11_xcb_randr_FOUND)
  message(FATAL_ERROR "libxcb-randr and its headers are missing (Debian: libxcb-randr0-dev)")
endif()
# CMake's X11 module does not look for XCB's Xinerama.
find_path(QUORVEL_XCB_XINERAMA_INCLUDE xcb/xinerama.h)
find_library(QUORVEL_XCB_XINERAMA_LIB xcb-xinerama)
if(NOT QUORVEL_XCB_XINERAMA_INCLUDE OR NOT QUORVEL_XCB_XINERAMA_LIB)
  message(FATAL_ERROR
          "libxcb-xinerama and its headers are missing (Debian: libxcb-xinerama0-dev)")
endif()

add_library(quorvel_x11 STATIC
  src/platform/x11/connection.cpp
  src/platform/x11/event_loop.cpp
  src/platform/x11/fd_timer.cpp
  src/platform/x11/late_library.cpp
  src/platform/x11/latin1.cpp
  src/platform/x11/top_level.cpp
  src/platform/x11/valid_utf8.cpp
  src/platform/x11/window_icon.cpp
  src/platform/x11/x11_widget_set.cpp
  src/platform/x11/window/form_window.cpp
  src/platform/x11/window/monitor.cpp
  src/platform/x11/window/picture.cpp
  src/platform/x11/window/size_keeper.cpp
  src/platform/x11/window/window_manager.cpp
  src/platform/x11/window/x_canvas.cpp
  src/platform/x11/input/clipboard.cpp
  src/platform/x11/input/edit_keys.cpp
  src/platform/x11/input/input_method.cpp
  src/platform/x11/input/line_edit.cpp
  src/platform/x11/input/pasted_text.cpp
  src/platform/x11/input/text_fields.cpp
  src/platform/x11/error_box/core_font.cpp
  src/platform/x11/error_box/error_box.cpp
  src/platform/x11/error_box/error_box_keys.cpp
  src/platform/x11/error_box/error_box_layout.cpp
  src/platform/x11/error_box/error_box_paint.cpp
  src/platform/x11/error_box/error_box_window.cpp
  src/platform/x11/error_box/xft_font.cpp)
# RandR names the primary monitor, which the window is centred on; Xinerama does where
# several X screens are joined and RandR is off. Both are asked through XCB on Xlib's
# connection. Xft and fontconfig are not linked: the error box opens them when it first
# shows, and only then.
target_link_libraries(quorvel_x11 PUBLIC quorvel_ui X11::X11 X11::X11_xcb X11::xcb_randr
                      ${QUORVEL_XCB_XINERAMA_LIB} ${CMAKE_DL_LIBS})
target_include_directories(quorvel_x11 SYSTEM PRIVATE ${QUORVEL_XCB_XINERAMA_INCLUDE})
# Xft's header, which types the error box's pointers into it, includes FreeType's.
find_package(Freetype REQUIRED)
target_include_directories(quorvel_x11 SYSTEM PRIVATE ${X11_Xft_INCLUDE_PATH}
                           ${FREETYPE_INCLUDE_DIRS})

# The window icon comes from the drawn XPM when there is one; without it the program
# builds all the same and windows carry no icon of their own.
set(quorvel_icon_xpm ${CMAKE_SOURCE_DIR}/src/app/quorvel.xpm)
# Look again when a file appears in src/app, so a newly drawn icon is picked up.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app)
if(EXISTS ${quorvel_icon_xpm})
  set(icon_header ${CMAKE_BINARY_DIR}/generated/quorvel_icon_xpm.h)
  add_custom_command(
    OUTPUT ${icon_header}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${quorvel_icon_xpm} -DOUTPUT=${icon_header}
            -P ${CMAKE_SOURCE_DIR}/src/platform/x11/embed_icon.cmake
    DEPENDS ${quorvel_icon_xpm} src/platform/x11/embed_icon.cmake
    COMMENT "Embedding the window icon")
  target_sources(quorvel_x11 PRIVATE ${icon_header})
  target_compile_definitions(quorvel_x11 PRIVATE QUORVEL_ICON_XPM="${icon_header}")
else()
  message(STATUS "No src/app/quorvel.xpm: building without a window icon")
endif()

add_executable(quorvel src/platform/x11/entry.cpp)
target_link_libraries(quorvel PRIVATE quorvel_app quorvel_x11)
# A clock stays resident all day: the C++ runtime linked in brings only the parts the
# program uses. Its archive is built a function to a section: --gc-sections drops the
# ones nothing calls. Among them is std::random_device, in the same archive member as
# the strings every exception carries; it alone asks for glibc 2.36 (arc4random), which
# would shut out Ubuntu 22.04 (2.35). --as-needed drops any library nothing calls.
target_link_options(quorvel PRIVATE -Wl,--as-needed -Wl,-O1 -Wl,--gc-sections -static-libstdc++
                    -static-libgcc)

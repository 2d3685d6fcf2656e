# The Linux widget set (FLTK 1.3 on X11) and the quorvel executable.
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_library(FLTK_LIBRARY fltk REQUIRED)
find_package(X11 REQUIRED)
if(NOT X11_Xrandr_FOUND)
  message(FATAL_ERROR "libXrandr and its headers are missing (Debian: libxrandr-dev)")
endif()

add_library(quorvel_fltk STATIC
  src/platform/fltk/atoms.cpp
  src/platform/fltk/display.cpp
  src/platform/fltk/error_box.cpp
  src/platform/fltk/fd_timer.cpp
  src/platform/fltk/field_edit.cpp
  src/platform/fltk/first_frame.cpp
  src/platform/fltk/fltk_canvas.cpp
  src/platform/fltk/fltk_widget_set.cpp
  src/platform/fltk/form_widget.cpp
  src/platform/fltk/form_window.cpp
  src/platform/fltk/input_method.cpp
  src/platform/fltk/map_hook.cpp
  src/platform/fltk/size_keeper.cpp
  src/platform/fltk/tab_ring.cpp
  src/platform/fltk/window_manager.cpp)
target_include_directories(quorvel_fltk SYSTEM PRIVATE ${FLTK_INCLUDE_DIR})
# RandR names the primary monitor, which the window is centred on.
target_link_libraries(quorvel_fltk PUBLIC quorvel_ui ${FLTK_LIBRARY} X11::X11 X11::Xrandr)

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
            -P ${CMAKE_SOURCE_DIR}/src/platform/fltk/embed_icon.cmake
    DEPENDS ${quorvel_icon_xpm} src/platform/fltk/embed_icon.cmake
    COMMENT "Embedding the window icon")
  target_sources(quorvel_fltk PRIVATE ${icon_header})
  target_compile_definitions(quorvel_fltk PRIVATE QUORVEL_ICON_XPM="${icon_header}")
else()
  message(STATUS "No src/app/quorvel.xpm: building without a window icon")
endif()

# Xft, fontconfig and Xcursor are opened on first use (late_library.h), so none of them
# is on the link line below: the stand-ins need only their headers. They belong to the
# program, not to quorvel_fltk, so a test or bench may link the libraries.
add_executable(quorvel
  src/platform/fltk/cursor_library.cpp
  src/platform/fltk/entry.cpp
  src/platform/fltk/late_library.cpp
  src/platform/fltk/text_libraries.cpp)
target_link_libraries(quorvel PRIVATE quorvel_app quorvel_fltk)
find_package(Freetype REQUIRED)
target_include_directories(quorvel SYSTEM PRIVATE ${FREETYPE_INCLUDE_DIRS})

# A clock stays resident all day: FLTK and the C++ runtime linked in bring only the parts
# the program uses, about a fifth less resident and proportional memory than the shared
# libraries (docs/benchmarks.md). libfltk.a comes first on the link line; --as-needed
# then drops the shared FLTK and whatever else nothing calls.
find_library(FLTK_STATIC_LIBRARY libfltk.a REQUIRED)
set(fltk_static_deps)
foreach(lib Xrender Xfixes Xext Xinerama)
  find_library(fltk_dep_${lib} ${lib} REQUIRED)
  list(APPEND fltk_static_deps ${fltk_dep_${lib}})
endforeach()
# The C++ runtime's archive is built a function to a section: --gc-sections drops the
# ones nothing calls, an eighth of the file. Among them is std::random_device, in the same
# archive member as the strings every exception carries; it alone asks for glibc 2.36
# (arc4random), which would shut out Ubuntu 22.04 (2.35).
target_link_options(quorvel PRIVATE -Wl,--as-needed -Wl,-O1 -Wl,--gc-sections -static-libstdc++
                    -static-libgcc)
target_link_libraries(quorvel PRIVATE ${FLTK_STATIC_LIBRARY} ${fltk_static_deps} ${CMAKE_DL_LIBS}
                      m)

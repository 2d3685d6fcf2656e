# The Windows widget set and the quorvel executable.
enable_language(RC)

add_library(quorvel_win32 STATIC
  src/platform/win32/gdi_canvas.cpp
  src/platform/win32/text.cpp
  src/platform/win32/win32_widget_set.cpp
  src/platform/win32/win32_window.cpp)
target_compile_definitions(quorvel_win32 PUBLIC
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
target_link_libraries(quorvel_win32 PUBLIC quorvel_ui comctl32 gdi32 user32)

# The version resource takes its numbers from the project.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/quorvel_version.h CONTENT
"#define QUORVEL_VERSION_MAJOR @PROJECT_VERSION_MAJOR@
#define QUORVEL_VERSION_MINOR @PROJECT_VERSION_MINOR@
#define QUORVEL_VERSION_PATCH @PROJECT_VERSION_PATCH@
#define QUORVEL_VERSION_TEXT \"@PROJECT_VERSION@\"
" @ONLY)
# So does the manifest's assembly version; the resource script finds the filled-in manifest
# in the generated folder.
configure_file(${CMAKE_SOURCE_DIR}/src/app/quorvel.manifest.in
               ${CMAKE_BINARY_DIR}/generated/quorvel.manifest @ONLY)
set(quorvel_rc ${CMAKE_SOURCE_DIR}/src/app/quorvel.rc)
set_source_files_properties(${quorvel_rc} PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/app/quorvel.ico;${CMAKE_BINARY_DIR}/generated/quorvel.manifest;${CMAKE_BINARY_DIR}/generated/quorvel_version.h")

# WIN32: a GUI program, no console. -municode: the entry point is wWinMain, so the command
# line and paths arrive as UTF-16. The toolchain links everything statically.
add_executable(quorvel WIN32 src/platform/win32/entry.cpp ${quorvel_rc})
target_include_directories(quorvel PRIVATE src/app ${CMAKE_BINARY_DIR}/generated)
target_link_options(quorvel PRIVATE -municode)
target_link_libraries(quorvel PRIVATE quorvel_app quorvel_win32)

# The same sources make the same quorvel.exe, whichever folder they are built in and when:
# no source or build folder in what the compiler writes (__FILE__, debug info), and no
# link time in the PE header (binutils writes one by default; --no-insert-timestamp, 0).
foreach(target quorvel_core quorvel_ui quorvel_app quorvel_win32 quorvel)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>
    $<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>)
endforeach()
target_link_options(quorvel PRIVATE -Wl,--no-insert-timestamp)

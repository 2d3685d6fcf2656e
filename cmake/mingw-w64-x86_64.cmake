# Cross-compiles the Windows program (64-bit) with Debian's MinGW-w64, and runs what it
# builds (the tests) under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
# The posix-threads flavour: its libstdc++ has std::thread and std::mutex, which the
# win32-threads flavour lacks.
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program links libstdc++, libgcc and winpthread statically, so it runs on a bare
# Windows (and in a bare Wine prefix) with only the DLLs Windows ships.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# The release program ships without symbols.
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT -s)

# The tests run the programs under Wine, in a prefix of the build's own, with a time
# limit so a program that hangs fails its test instead of the whole run.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/wine-run.sh ${CMAKE_BINARY_DIR})

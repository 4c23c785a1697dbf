# Cross-building for Windows with Debian's MinGW-w64 compilers. Included by
# windows-i686.cmake and windows-x86_64.cmake, which set ORV2_WINDOWS_ARCH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ORV2_WINDOWS_ARCH})
set(ORV2_WINDOWS_TRIPLE ${ORV2_WINDOWS_ARCH}-w64-mingw32)
# The compilers of the POSIX thread model, whose C++ library has std::mutex (linked in
# statically with the rest of the runtime).
set(CMAKE_C_COMPILER ${ORV2_WINDOWS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORV2_WINDOWS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORV2_WINDOWS_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${ORV2_WINDOWS_TRIPLE}-dlltool)

# Libraries and headers for Windows only; tools of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ORV2_WINDOWS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime libraries (C++, GCC support, threads, zlib): the DLLs and programs need
# nothing beyond what Windows ships. The DLLs are shipped stripped of their symbols.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

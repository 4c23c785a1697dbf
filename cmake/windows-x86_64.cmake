# 64-bit Windows: the platform has one calling convention.
set(ORV2_WINDOWS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

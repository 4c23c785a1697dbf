# 32-bit Windows: the exports use the stdcall convention.
set(ORV2_WINDOWS_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

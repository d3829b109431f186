# 32-bit x86 Windows (hosts of the original platform). The numerics flags
# (-msse2 -mfpmath=sse -mstackrealign) come from LumenoFlags.cmake.
set(LUMENO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

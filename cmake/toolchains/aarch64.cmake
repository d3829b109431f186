# 64-bit ARM Linux, cross-compiled by clang (--target=aarch64-linux-gnu)
# against Debian's arm64 cross libraries (libc6-dev-arm64-cross,
# libstdc++-12-dev-arm64-cross, libgcc-12-dev-arm64-cross) and linked by
# binutils-aarch64-linux-gnu. Debian's gcc cross compiler would do the same,
# but it cannot be installed beside gcc-multilib, which the 32-bit x86 build
# needs. The test programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(lumeno_triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${lumeno_triple})
set(CMAKE_CXX_COMPILER_TARGET ${lumeno_triple})
# The build machine's binutils do not read or write AArch64 objects.
set(CMAKE_AR /usr/bin/${lumeno_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${lumeno_triple}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/${lumeno_triple}-strip CACHE FILEPATH "")
set(CMAKE_NM /usr/bin/${lumeno_triple}-nm CACHE FILEPATH "")
set(CMAKE_OBJDUMP /usr/bin/${lumeno_triple}-objdump CACHE FILEPATH "")
set(CMAKE_OBJCOPY /usr/bin/${lumeno_triple}-objcopy CACHE FILEPATH "")
set(CMAKE_READELF /usr/bin/${lumeno_triple}-readelf CACHE FILEPATH "")

# Libraries of Debian's arm64 architecture (multiarch: libsndfile1-dev:arm64
# for lumeno-render), never the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE ${lumeno_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# This machine has no binfmt_misc entry for AArch64: every program built here
# (tests, the LV2 Turtle generator) is started through qemu, which finds the
# dynamic loader of the cross packages under -L. The C and C++ libraries
# must be the loader's own build too: with Debian's arm64 libc6 installed
# (multiarch, for libsndfile) the loader's cache would hand out that one, and
# a loader and a C library of two builds hang at the first new thread.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${lumeno_triple} -E LD_LIBRARY_PATH=/usr/${lumeno_triple}/lib)

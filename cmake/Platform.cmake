# What the build is for, decided once: every other file takes these names
# and tests nothing about the processor or pointer size itself.
#
#   LUMENO_OS                linux | windows
#   LUMENO_ARCH              x86_64 | i686 | aarch64
#   LUMENO_X86_32            ON for 32-bit x86 (Linux or Windows)
#   LUMENO_VST3_ARCH         the VST3 bundle's Contents/ folder
#   LUMENO_PACKAGE_PLATFORM  the release ZIP's platform name
#   LUMENO_MODULE_SUFFIX     .so | .dll
#   LUMENO_DEB_ARCH          amd64 | i386 | arm64
#   LUMENO_RPM_ARCH          x86_64 | i686 | aarch64

if(WIN32)
  set(LUMENO_OS windows)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(LUMENO_OS linux)
else()
  message(FATAL_ERROR "Lumeno builds for Linux and Windows, not ${CMAKE_SYSTEM_NAME}")
endif()

string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" lumeno_processor)
if(lumeno_processor MATCHES "^(aarch64|arm64)$")
  set(LUMENO_ARCH aarch64)
elseif(lumeno_processor MATCHES "^(i.86|x86|amd64|x86_64)$")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(LUMENO_ARCH i686)
  else()
    set(LUMENO_ARCH x86_64)
  endif()
else()
  message(FATAL_ERROR "Lumeno builds for x86 and 64-bit ARM, not ${CMAKE_SYSTEM_PROCESSOR}")
endif()
if(LUMENO_ARCH STREQUAL "i686")
  set(LUMENO_X86_32 ON)
else()
  set(LUMENO_X86_32 OFF)
endif()

if(LUMENO_OS STREQUAL "windows")
  if(LUMENO_ARCH STREQUAL "aarch64")
    message(FATAL_ERROR "Windows on ARM is not a Lumeno target")
  endif()
  set(LUMENO_MODULE_SUFFIX .dll)
  if(LUMENO_X86_32)
    set(LUMENO_VST3_ARCH x86-win)
    set(LUMENO_PACKAGE_PLATFORM windows-x86)
  else()
    set(LUMENO_VST3_ARCH x86_64-win)
    set(LUMENO_PACKAGE_PLATFORM windows-x64)
  endif()
else()
  set(LUMENO_MODULE_SUFFIX .so)
  set(LUMENO_VST3_ARCH ${LUMENO_ARCH}-linux)
  set(LUMENO_PACKAGE_PLATFORM linux-${LUMENO_ARCH})
endif()

set(lumeno_deb_arch_x86_64 amd64)
set(lumeno_deb_arch_i686 i386)
set(lumeno_deb_arch_aarch64 arm64)
set(LUMENO_DEB_ARCH ${lumeno_deb_arch_${LUMENO_ARCH}})
set(LUMENO_RPM_ARCH ${LUMENO_ARCH})

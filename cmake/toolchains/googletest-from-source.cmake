# A cross build finds no GoogleTest for its target among the system's
# libraries (Debian ships it for the build machine only). Named in
# CMAKE_PROJECT_TOP_LEVEL_INCLUDES by the cross presets, this answers
# find_package(GTest) with Debian's GoogleTest sources (package googletest)
# built by the target's compiler, unless a build for the target is installed.
set(LUMENO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")

macro(lumeno_provide_dependency method package)
  # FindGTest asks for GTest's own package file again: that nested call
  # takes the ordinary search.
  if("${package}" STREQUAL "GTest" AND NOT LUMENO_GTEST_SEARCHING)
    set(LUMENO_GTEST_SEARCHING TRUE)
    find_package(GTest BYPASS_PROVIDER QUIET)
    set(LUMENO_GTEST_SEARCHING FALSE)
    if(NOT GTest_FOUND AND NOT TARGET GTest::gtest)
      if(NOT EXISTS ${LUMENO_GTEST_SOURCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "No GoogleTest for the target and no sources in ${LUMENO_GTEST_SOURCE_DIR} "
                            "(apt-get install googletest)")
      endif()
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      add_subdirectory(${LUMENO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    endif()
    set(GTest_FOUND TRUE)
  endif()
endmacro()

cmake_language(SET_DEPENDENCY_PROVIDER lumeno_provide_dependency SUPPORTED_METHODS FIND_PACKAGE)

# What a plug-in module links besides its own code, on ELF: module_runtime/,
# the few pieces of the C++ runtime that plug-in code calls (operator new
# and delete over malloc and free, the guards of function-local statics, the
# stops that stand where C++ would throw, std::from_chars for double over
# strtod), and no C++ standard library, no
# libgcc_s. libgcc comes in as the static archive, for the CPU-feature test
# that picks a kernel. Calls of the libm functions that glibc 2.29 gave new
# versions go to the oldest version through wrappers. So a module needs
# libc and libm alone, at symbol versions every glibc from 2.17 on has, and
# has nothing to allocate as it loads or leave behind as it is unloaded.
# tests/modules checks both on every built module.
#
# Windows modules link -static instead (lumeno_add_plugin_module). Sanitizer
# builds keep the shared C++ runtime, which their own runtime intercepts.
add_library(lumeno_module_runtime INTERFACE)
if(LUMENO_OS STREQUAL "windows" OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  return()
endif()

add_library(lumeno_module_runtime_code STATIC
  ${PROJECT_SOURCE_DIR}/module_runtime/new_delete.cpp
  ${PROJECT_SOURCE_DIR}/module_runtime/aligned_new_delete.cpp
  ${PROJECT_SOURCE_DIR}/module_runtime/static_guard.cpp
  ${PROJECT_SOURCE_DIR}/module_runtime/abort_stubs.cpp
  ${PROJECT_SOURCE_DIR}/module_runtime/pinned_libm.cpp
  ${PROJECT_SOURCE_DIR}/module_runtime/from_chars.cpp
  ${PROJECT_SOURCE_DIR}/module_runtime/decimal_parse.cpp)
# Each function in a section of its own: the module's link keeps only those
# it calls.
target_compile_options(lumeno_module_runtime_code PRIVATE -ffunction-sections -fdata-sections)
target_link_libraries(lumeno_module_runtime_code PRIVATE lumeno_plugin_code)
set_target_properties(lumeno_module_runtime_code PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

set(lumeno_pinned_libm pow exp exp2 log log2)
list(TRANSFORM lumeno_pinned_libm PREPEND "-Wl,--wrap=")
target_link_options(lumeno_module_runtime INTERFACE -nodefaultlibs -Wl,--gc-sections ${lumeno_pinned_libm})
# The runtime after the module's own code and the engine; libgcc both sides
# of libc, as the compiler driver itself orders them.
target_link_libraries(lumeno_module_runtime INTERFACE lumeno_module_runtime_code -lm -lgcc -lc -lgcc)

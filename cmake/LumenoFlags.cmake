# Compiler settings shared by the plug-in, the host library, the tools and
# the tests. The numerics flags live here and nowhere else.

option(LUMENO_WERROR "Treat warnings as errors" OFF)

# Exact IEEE arithmetic: no contraction into fused multiply-adds, no
# fast-math, and SSE2 rather than x87 on 32-bit x86 (x87 computes in extended
# precision and rounds twice).
add_library(lumeno_numerics INTERFACE)
target_compile_options(lumeno_numerics INTERFACE -ffp-contract=off -fno-fast-math)
if(LUMENO_X86_32)
  target_compile_options(lumeno_numerics INTERFACE -msse2 -mfpmath=sse)
  if(LUMENO_OS STREQUAL "windows")
    # Windows hosts promise only 4-byte stack alignment, and the loader runs
    # DllMain and the static constructors on such a stack. Everywhere on
    # 32-bit x86 the host's entries realign for themselves (src/host_entry.h).
    target_compile_options(lumeno_numerics INTERFACE -mstackrealign)
  endif()
endif()

add_library(lumeno_warnings INTERFACE)
target_compile_options(lumeno_warnings INTERFACE -Wall -Wextra -Wfloat-conversion)
if(LUMENO_WERROR)
  target_compile_options(lumeno_warnings INTERFACE -Werror)
endif()

# Code that runs inside a host's process: nothing may throw across the C ABI.
add_library(lumeno_plugin_code INTERFACE)
target_compile_options(lumeno_plugin_code INTERFACE -fno-exceptions -fno-rtti)
target_link_libraries(lumeno_plugin_code INTERFACE lumeno_numerics lumeno_warnings)

# What a plug-in module links on ELF: the C++ runtime built in (a module
# needs only operator new and delete from it), so that an installed module
# depends on nothing but the C library, whichever libstdc++ the host brings.
# Its symbols stay hidden behind the module's export list. (Windows modules
# link -static already.)
# Sanitizer builds keep the shared runtime: a module's own copy allocates
# libstdc++'s emergency exception pool as it loads, and once the module is
# unloaded LeakSanitizer reports that block as lost.
add_library(lumeno_module_runtime INTERFACE)
if(LUMENO_OS STREQUAL "linux" AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  target_link_options(lumeno_module_runtime INTERFACE -static-libstdc++ -static-libgcc)
endif()

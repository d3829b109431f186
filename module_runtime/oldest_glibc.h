// The oldest version of the C library's symbols on each architecture: a
// function bound to it resolves on every glibc a plug-in may meet.
#pragma once

#if defined(__x86_64__)
#define LUMENO_OLDEST_GLIBC "GLIBC_2.2.5"
#elif defined(__i386__)
#define LUMENO_OLDEST_GLIBC "GLIBC_2.0"
#elif defined(__aarch64__)
#define LUMENO_OLDEST_GLIBC "GLIBC_2.17"
#else
#error "the oldest glibc symbol version of this architecture is not known"
#endif

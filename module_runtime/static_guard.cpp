// The guard calls around a function-local static's first initialisation.
// A guard is 64 bits; the compiler's inline test reads its first byte, which
// is set once the object is built. The second byte marks a build in
// progress: a thread that finds it set waits until the first is.
#include <sched.h>

#include <cstdint>
#include <cstdlib>

namespace {

unsigned char* doneFlag(std::int64_t* guard) { return reinterpret_cast<unsigned char*>(guard); }
unsigned char* busyFlag(std::int64_t* guard) { return reinterpret_cast<unsigned char*>(guard) + 1; }

}  // namespace

extern "C" {

int __cxa_guard_acquire(std::int64_t* guard)
{
    for (;;) {
        if (__atomic_load_n(doneFlag(guard), __ATOMIC_ACQUIRE))
            return 0;
        unsigned char idle = 0;
        if (__atomic_compare_exchange_n(busyFlag(guard), &idle, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            return 1;
        sched_yield();
    }
}

void __cxa_guard_release(std::int64_t* guard)
{
    __atomic_store_n(doneFlag(guard), 1, __ATOMIC_RELEASE);
    __atomic_store_n(busyFlag(guard), 0, __ATOMIC_RELAXED);
}

// Only an exception leaves a static's constructor early; plug-in code throws
// none, but the compiler may still name this one.
void __cxa_guard_abort(std::int64_t* guard) { __atomic_store_n(busyFlag(guard), 0, __ATOMIC_RELEASE); }
}

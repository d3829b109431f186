
/*
 * Records SIGINT or SIGTERM in an atomic flag, which ordinary code reads or turns into an
 * exception outside the handler.
 */
#include <atomic>
#include <csignal>

#include "common.h"

namespace render {

namespace {

std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void onInterrupt(int) { gInterrupted.store(true, std::memory_order_relaxed); }

}  // namespace

void installInterruptHandlers()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART is left out, so a blocking call such as waitpid can return EINTR and its caller
    // must retry.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() { return gInterrupted.load(std::memory_order_relaxed); }

void checkInterrupted()
{
    if (interrupted())
        throw Failure(kExitInterrupted, "interrupted");
}

}  // namespace render

// SIGINT and SIGTERM become a flag that the render loops poll between
// blocks, so that an interrupted run removes its temporary files.
#pragma once

namespace render {

// A second signal of the same kind then ends the process at once.
void installInterruptHandlers();
bool interrupted();

// Throws Failure(kExitInterrupted) once a signal has arrived.
void checkInterrupted();

}  // namespace render

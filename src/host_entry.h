// Marks a function a host calls: the VST2 entry point and the record's
// functions, and likewise every function another format's host calls.
//
// On 32-bit x86 such a function realigns the stack to 16 bytes on entry. The
// i386 System V ABI promises 16 bytes at every call, but hosts built for
// older ABIs, or by other toolchains, call in with 4; code inside the
// plug-in, and the system's maths and C libraries it calls, may keep SSE
// values in aligned stack slots and would fault. Realigning once at the
// boundary puts everything behind it on the stack the ABI promises, at the
// cost of a few instructions per call; -mstackrealign would instead realign
// inside each function that needs it, in the kernels too, and leave calls
// into the system libraries misaligned.
#pragma once

#if defined(__i386__)
#define LUMENO_HOST_ENTRY __attribute__((force_align_arg_pointer))
#else
#define LUMENO_HOST_ENTRY
#endif

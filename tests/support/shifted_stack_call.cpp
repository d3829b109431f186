#include "shifted_stack_call.h"

#if !defined(__i386__)
#error "the shifted-stack trampoline is 32-bit x86 code"
#endif

namespace {

// cdecl: fn at 8(%ebp), args at 12, count at 16, offset at 20 once ebp is
// set. The new stack pointer is rounded down to 16 bytes below room for the
// arguments, then raised by offset; the caller's frame is restored from ebp.
extern "C" __attribute__((naked, noinline)) void lumenoShiftedCall()
{
    __asm__(
        "push %ebp\n\t"
        "mov %esp, %ebp\n\t"
        "push %esi\n\t"
        "mov 12(%ebp), %esi\n\t"
        "mov 16(%ebp), %ecx\n\t"
        "lea 0(,%ecx,4), %eax\n\t"
        "mov %esp, %edx\n\t"
        "sub %eax, %edx\n\t"
        "sub $16, %edx\n\t"
        "and $-16, %edx\n\t"
        "add 20(%ebp), %edx\n\t"
        "mov %edx, %esp\n\t"
        "1:\n\t"
        "test %ecx, %ecx\n\t"
        "jz 2f\n\t"
        "dec %ecx\n\t"
        "mov (%esi,%ecx,4), %eax\n\t"
        "mov %eax, (%esp,%ecx,4)\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "call *8(%ebp)\n\t"
        "lea -4(%ebp), %esp\n\t"
        "pop %esi\n\t"
        "pop %ebp\n\t"
        "ret\n\t");
}

// Returns the stack pointer of its caller's call instruction, modulo 16.
extern "C" __attribute__((naked, noinline)) void lumenoStackOffsetProbe()
{
    __asm__(
        "lea 4(%esp), %eax\n\t"
        "and $15, %eax\n\t"
        "ret\n\t");
}

// A naked function has no C++ type worth the name; void (*)() converts to
// any other function pointer type without a cast-function-type warning.
using Untyped = void (*)();

}  // namespace

namespace lumeno_test {

ShiftedCallInt shiftedCallInt() { return reinterpret_cast<ShiftedCallInt>(Untyped(&lumenoShiftedCall)); }
ShiftedCallFloat shiftedCallFloat() { return reinterpret_cast<ShiftedCallFloat>(Untyped(&lumenoShiftedCall)); }

int stackOffsetSeenByCallee(int offset)
{
    const std::uint32_t none[1] = {0};
    const void* probe = reinterpret_cast<const void*>(Untyped(&lumenoStackOffsetProbe));
    return static_cast<int>(shiftedCallInt()(probe, none, 0, offset));
}

}  // namespace lumeno_test

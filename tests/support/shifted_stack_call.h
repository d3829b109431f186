// Calls a cdecl function on 32-bit x86 with the stack pointer a chosen number
// of bytes past a 16-byte boundary at the call instruction, as a host built
// for an older ABI (or a 4-byte-aligned Windows host) calls a plug-in.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace lumeno_test {

// The raw call: copies count 32-bit words of arguments to a stack that is
// offset bytes (0, 4, 8 or 12) past a 16-byte boundary and calls fn. Every
// register the callee returns in (eax, edx, st(0)) comes back untouched, so
// the same code serves under each of these two types.
using ShiftedCallInt = std::uint32_t (*)(const void* fn, const std::uint32_t* args, int count, int offset);
using ShiftedCallFloat = float (*)(const void* fn, const std::uint32_t* args, int count, int offset);
ShiftedCallInt shiftedCallInt();
ShiftedCallFloat shiftedCallFloat();

// What the callee finds: the stack pointer at the call, modulo 16. A check of
// the trampoline itself.
int stackOffsetSeenByCallee(int offset);

// fn(args...) with the stack offset bytes off alignment. Every argument and
// the result are 32-bit words (pointers, VstInt32, VstIntPtr, float).
template <class R, class... A, class... P>
R callWithStackOffset(int offset, R (*fn)(A...), P... params)
{
    static_assert(sizeof...(A) == sizeof...(P), "one value per parameter");
    static_assert(((sizeof(A) == 4) && ...), "32-bit arguments only");
    const std::uint32_t words[sizeof...(A) + 1] = {[](auto value) {
        std::uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        return word;
    }(static_cast<A>(params))...};
    const void* target = reinterpret_cast<const void*>(fn);
    const int count = static_cast<int>(sizeof...(A));
    if constexpr (std::is_same_v<R, float>) {
        return shiftedCallFloat()(target, words, count, offset);
    } else if constexpr (std::is_void_v<R>) {
        shiftedCallInt()(target, words, count, offset);
    } else {
        static_assert(sizeof(R) == 4, "32-bit results only");
        const std::uint32_t word = shiftedCallInt()(target, words, count, offset);
        R result;
        std::memcpy(&result, &word, sizeof result);
        return result;
    }
}

}  // namespace lumeno_test

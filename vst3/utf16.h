// Host text buffers of UTF-16 units, filled from our ASCII strings and read
// back as ASCII.
#pragma once

#include <cstddef>

#include "vst3abi.h"

namespace lumeno_vst3 {

// Copies at most capacity - 1 characters of ASCII text and terminates; the
// rest of the buffer is zeroed.
inline void copyToUtf16(const char* text, vst3::char16* out, std::size_t capacity)
{
    std::size_t i = 0;
    for (; text && text[i] != '\0' && i + 1 < capacity; ++i)
        out[i] = static_cast<vst3::char16>(static_cast<unsigned char>(text[i]));
    for (; i < capacity; ++i)
        out[i] = 0;
}

// The same for a char8 buffer.
inline void copyText(const char* text, vst3::char8* out, std::size_t capacity)
{
    std::size_t i = 0;
    for (; text && text[i] != '\0' && i + 1 < capacity; ++i)
        out[i] = text[i];
    for (; i < capacity; ++i)
        out[i] = '\0';
}

// A host's terminated UTF-16 text as ASCII in out (capacity bytes with the
// terminator); false for a character outside ASCII or a text that does not fit.
inline bool asciiFromUtf16(const vst3::char16* text, char* out, std::size_t capacity)
{
    for (std::size_t i = 0; i < capacity; ++i) {
        if (text[i] > 0x7F)
            return false;
        out[i] = static_cast<char>(text[i]);
        if (text[i] == 0)
            return true;
    }
    return false;
}

// Either of the above, by the buffer's character type.
template <std::size_t kCapacity>
void putText(const char* text, vst3::char8 (&out)[kCapacity])
{
    copyText(text, out, kCapacity);
}
template <std::size_t kCapacity>
void putText(const char* text, vst3::char16 (&out)[kCapacity])
{
    copyToUtf16(text, out, kCapacity);
}

}  // namespace lumeno_vst3

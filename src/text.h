// Bounded text helpers for host-owned buffers, and the display texts of values.
#pragma once

#include <cstddef>

// Copies at most n characters of src, fills the rest of dst's first n bytes
// with zero bytes and writes a terminator at dst[n]: always n + 1 bytes.
void vst_strncpy(char* dst, const char* src, std::size_t n);

// Eight characters: an optional minus sign, every integer digit, a point and
// as many fraction digits as fill the eight, truncated rather than rounded.
// Integer parts of seven or eight digits keep every digit and get the point
// only while it fits. Values above 99999999, or below -9999999, read "Huge!";
// NaN reads "NaN". The text is then cut to n characters.
void float2string(float value, char* text, std::size_t n);

// "-oo" for zero or less, otherwise float2string of 20 * log10(value).
void dB2string(float value, char* text, std::size_t n);

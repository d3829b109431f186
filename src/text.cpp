#include "text.h"

#include <cmath>

void vst_strncpy(char* dst, const char* src, std::size_t n)
{
    std::size_t i = 0;
    for (; i < n && src[i] != '\0'; ++i)
        dst[i] = src[i];
    for (; i <= n; ++i)
        dst[i] = '\0';
}

namespace {

constexpr int kDisplayWidth = 8;

// Writes the display text of value into buf (at least kDisplayWidth + 1 bytes).
void formatDisplay(float value, char* buf)
{
    if (std::isnan(value)) {
        vst_strncpy(buf, "NaN", kDisplayWidth);
        return;
    }
    // Compared in double: 99999999 has no float of its own (it rounds to 1e8).
    const double wide = static_cast<double>(value);
    if (wide > 99999999.0 || wide < -9999999.0) {  // infinities included
        vst_strncpy(buf, "Huge!", kDisplayWidth);
        return;
    }

    int pos = 0;
    if (value < 0.0f)
        buf[pos++] = '-';

    // The float is exact in double, and so are its integer part, its fraction
    // and each step of the digit loop below: a float has 24 significant bits,
    // and eight multiplications by ten add fewer than 29 more.
    const double magnitude = std::fabs(wide);
    const double integerPart = std::floor(magnitude);
    double fraction = magnitude - integerPart;

    char digits[10];
    int count = 0;
    auto whole = static_cast<unsigned long>(integerPart);  // below 1e8 by the checks above
    do {
        digits[count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    // At most eight characters by the limits above; the bound says so to the
    // compiler as well.
    while (count > 0 && pos < kDisplayWidth)
        buf[pos++] = digits[--count];

    if (pos < kDisplayWidth)
        buf[pos++] = '.';
    while (pos < kDisplayWidth) {
        fraction *= 10.0;
        const double digit = std::floor(fraction);
        fraction -= digit;
        buf[pos++] = static_cast<char>('0' + static_cast<int>(digit));
    }
    buf[pos] = '\0';
}

}  // namespace

void float2string(float value, char* text, std::size_t n)
{
    char buf[kDisplayWidth + 1];
    formatDisplay(value, buf);
    vst_strncpy(text, buf, n);
}

void dB2string(float value, char* text, std::size_t n)
{
    if (value <= 0.0f) {
        vst_strncpy(text, "-oo", n);
        return;
    }
    // The level is shown as a float, the precision of every display text.
    float2string(static_cast<float>(20.0 * std::log10(static_cast<double>(value))), text, n);
}

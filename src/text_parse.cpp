#include "text_parse.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "fpenv.h"

namespace lumeno {
namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr std::size_t kMaxTextLength = 64;

enum class Unit { Frequency, Percent, Level };

Unit unitOf(ControlId id)
{
    switch (id) {
    case ControlId::LowCut:
    case ControlId::HighCut:
        return Unit::Frequency;
    case ControlId::Strength:
        return Unit::Percent;
    case ControlId::LowGain:
    case ControlId::HighGain:
    case ControlId::Output:
        break;
    }
    return Unit::Level;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

bool sameLetters(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

// Takes the unit off the end of text[0 .. length): the scale it gives the
// number by (1000 for kHz), or 0 for a unit this control does not have.
double takeUnit(Unit unit, const char* text, std::size_t& length)
{
    struct Suffix {
        const char* letters;  // lower case
        Unit unit;
        double scale;
    };
    static constexpr Suffix kSuffixes[] = {
        {"khz", Unit::Frequency, 1000.0},
        {"hz", Unit::Frequency, 1.0},
        {"%", Unit::Percent, 1.0},
        {"db", Unit::Level, 1.0},
    };
    for (const Suffix& s : kSuffixes) {
        const std::size_t n = std::strlen(s.letters);
        if (length >= n && sameLetters(text + length - n, s.letters, n)) {
            length -= n;
            return s.unit == unit ? s.scale : 0.0;
        }
    }
    return 1.0;  // no unit
}

// The number a text shows, in the control's display unit; false for anything
// that is not one. "-oo" is minus infinity, on the level controls only.
bool numberOf(Unit unit, const char* text, double& number)
{
    std::size_t length = std::strlen(text);
    if (length > kMaxTextLength)
        return false;
    std::size_t begin = 0;
    while (begin < length && isSpace(text[begin]))
        ++begin;
    while (length > begin && isSpace(text[length - 1]))
        --length;
    const double scale = takeUnit(unit, text, length);
    if (scale == 0.0)
        return false;
    while (length > begin && isSpace(text[length - 1]))
        --length;

    char digits[kMaxTextLength + 1];
    std::size_t n = 0;
    for (std::size_t i = begin; i < length; ++i)
        digits[n++] = text[i] == ',' ? '.' : text[i];
    digits[n] = '\0';
    if (unit == Unit::Level && n == 3 && sameLetters(digits, "-oo", 3)) {
        number = kMinusInfinity;
        return true;
    }
    // One sign at most, then a digit or a point: no "inf" or "nan".
    const char* first = digits[0] == '+' ? digits + 1 : digits;
    const char* last = digits + n;
    const char* lead = digits[0] == '-' ? first + 1 : first;
    if (!((*lead >= '0' && *lead <= '9') || *lead == '.'))
        return false;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || !std::isfinite(value))
        return false;
    number = value * scale;
    return std::isfinite(number);
}

// The number the control displays at hostValue; minus infinity for "-oo".
double shownNumber(const Engine& engine, int index, float hostValue)
{
    char text[Engine::kTextLength + 1] = {};
    engine.displayTextOf(index, hostValue, text, Engine::kTextLength);
    if (std::strcmp(text, "-oo") == 0)
        return kMinusInfinity;
    double value = 0.0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// The order and distance of shown numbers. "-0.00000" (a level just below
// 0 dB) is another text than "0.000000": minus zero comes before zero, and
// the two are apart by more than nothing.
bool isBelow(double a, double b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); }
double distance(double a, double b)
{
    if (a == b)
        return std::signbit(a) == std::signbit(b) ? 0.0 : std::numeric_limits<double>::min();
    return std::fabs(a - b);
}

// The host value the control's scale gives for number, from 0 to 1: where a
// user who typed the number exactly expects the control to sit.
float scaleValueOf(ControlId id, double number)
{
    double value = 0.0;
    switch (id) {
    case ControlId::LowCut:
        value = number > 0.0 ? std::sqrt(number / 5000.0) : 0.0;
        break;
    case ControlId::HighCut:
        value = number / 20000.0;
        break;
    case ControlId::Strength:
        value = number / 100.0;
        break;
    case ControlId::LowGain:
    case ControlId::HighGain:
        value = std::pow(10.0, number / 20.0);
        break;
    case ControlId::Output:
        value = std::pow(10.0, number / 20.0) / 2.0;  // 0 dB is 0.5
        break;
    }
    return static_cast<float>(value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value);
}

float floatOfBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The host value from 0 to 1 whose display is nearest number. Every display
// rises (or stays) with the host value, and so do the bit patterns of the
// floats from 0 to 1: a bisection over the patterns finds the first value
// shown at or above number; it or the one below it is nearest.
float nearestShown(const Engine& engine, int index, double number)
{
    const std::uint32_t top = 0x3F800000u;  // 1.0f
    std::uint32_t low = 0, high = top;
    if (isBelow(shownNumber(engine, index, floatOfBits(top)), number)) {
        low = top;
    } else {
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            if (isBelow(shownNumber(engine, index, floatOfBits(middle)), number))
                low = middle + 1;
            else
                high = middle;
        }
    }
    const float above = floatOfBits(low);
    if (low == 0)
        return above;
    const float below = floatOfBits(low - 1);
    return distance(shownNumber(engine, index, below), number) < distance(shownNumber(engine, index, above), number)
               ? below
               : above;
}

}  // namespace

// Parsed, scaled and compared in the plug-in's environment, whatever the
// caller's, as the display texts it inverts are made.
bool hostValueFromText(const Engine& engine, int index, const char* text, float* hostValue)
{
    ScopedPluginFpEnv fpEnv;
    const ParameterInfo* info = engine.parameter(index);
    double number = 0.0;
    if (!info || !text || !hostValue || !numberOf(unitOf(info->control), text, number))
        return false;
    const float scaled = scaleValueOf(info->control, number);
    const float nearest = nearestShown(engine, index, number);
    // The scale's value unless another shows a nearer number.
    *hostValue =
        distance(shownNumber(engine, index, nearest), number) < distance(shownNumber(engine, index, scaled), number)
            ? nearest
            : scaled;
    return true;
}

}  // namespace lumeno

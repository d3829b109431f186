/*
 * Reads a double from the front of a character range in two passes. matchNumber first finds where
 * the number ends, then parseDouble copies just that stretch into a terminated buffer for strtod_l
 * to convert. The first pass alone decides what is accepted, so strtod's wider grammar, such as
 * leading spaces, has no effect.
 */
#include "decimal_parse.h"

#include <errno.h>
#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>

namespace lumeno_runtime {
namespace {

bool isDigit(char c, bool hex)
{
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// The word at p, case-insensitive.
bool startsWith(const char* p, const char* last, const char* word)
{
    for (; *word; ++p, ++word) {
        // Setting bit 0x20 lowers an ASCII letter, so word must be given in lower case.
        if (p == last || (*p | 0x20) != *word)
            return false;
    }
    return true;
}

// The end of the longest match at p (after the sign), or p.
const char* matchNumber(const char* p, const char* last, std::chars_format format)
{
    // Tested before "inf", which would otherwise match and leave "inity" unread.
    if (startsWith(p, last, "infinity"))
        return p + 8;
    if (startsWith(p, last, "inf"))
        return p + 3;
    if (startsWith(p, last, "nan")) {
        const char* end = p + 3;
        if (end != last && *end == '(') {
            const char* q = end + 1;
            while (q != last && (isDigit(*q, true) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_'))
                ++q;
            // An unclosed tail is not consumed: "nan(ab)" matches whole, "nan(ab" only up to
            // "nan".
            if (q != last && *q == ')')
                end = q + 1;
        }
        return end;
    }
    const bool hex = format == std::chars_format::hex;
    const char* q = p;
    int digits = 0;
    for (; q != last && isDigit(*q, hex); ++q)
        ++digits;
    if (q != last && *q == '.') {
        ++q;
        for (; q != last && isDigit(*q, hex); ++q)
            ++digits;
    }
    // "5." and ".5" pass, a lone "." does not.
    if (digits == 0)
        return p;
    const char mark = hex ? 'p' : 'e';
    const bool exponentAllowed = format != std::chars_format::fixed;
    const bool exponentRequired = format == std::chars_format::scientific;
    const char* e = q;
    if (exponentAllowed && e != last && (*e | 0x20) == mark) {
        ++e;
        if (e != last && (*e == '+' || *e == '-'))
            ++e;
        // A mark without digits stays unread: "1e+" ends after "1", or fails where an exponent is
        // required.
        if (e != last && isDigit(*e, false)) {
            while (e != last && isDigit(*e, false))
                ++e;
            return e;
        }
    }
    return exponentRequired ? p : q;
}

}  // namespace

std::from_chars_result parseDouble(const char* first, const char* last, double& value, std::chars_format format)
{
    const char* p = first != last && *first == '-' ? first + 1 : first;
    const char* end = matchNumber(p, last, format);
    if (end == p)
        return {first, std::errc::invalid_argument};

    // strtod wants a terminated string, and a hex number its prefix.
    const std::size_t length = static_cast<std::size_t>(end - first);
    char local[128];
    // Room for "0x" and the terminator; length already counts the minus sign.
    char* text = length + 3 <= sizeof local ? local : static_cast<char*>(std::malloc(length + 3));
    if (!text)
        return {first, std::errc::not_enough_memory};
    std::size_t at = 0;
    if (p != first)
        text[at++] = '-';
    // "inf" and "nan" start with no hex digit, so they get no prefix.
    if (format == std::chars_format::hex && (isDigit(*p, true) || *p == '.')) {
        text[at++] = '0';
        text[at++] = 'x';
    }
    std::memcpy(text + at, p, static_cast<std::size_t>(end - p));
    text[at + static_cast<std::size_t>(end - p)] = '\0';

    // glibc's C locale object is static: newlocale hands it out and
    // freelocale keeps it.
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const int savedErrno = errno;
    // strtod leaves errno alone on success, so an old ERANGE would be mistaken for its own.
    errno = 0;
    const double parsed = strtod_l(text, nullptr, c);
    // ERANGE can also accompany a subnormal such as 1e-310, which is kept; 1e400 and 1e-400 are
    // refused.
    const bool outOfRange = errno == ERANGE && (std::isinf(parsed) || parsed == 0.0);
    errno = savedErrno;
    freelocale(c);
    if (text != local)
        std::free(text);
    if (outOfRange)
        return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc()};
}

}  // namespace lumeno_runtime

// The number parser behind the module's std::from_chars for double: the
// C++17 rules of <charconv> (no leading space or plus sign, the longest
// match, the value left alone on error, out of range only for a result
// that overflows or underflows to zero) over the C library's correctly
// rounded strtod in the C locale.
#pragma once

#include <charconv>

namespace lumeno_runtime {

std::from_chars_result parseDouble(const char* first, const char* last, double& value, std::chars_format format);

}  // namespace lumeno_runtime

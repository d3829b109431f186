// std::from_chars for double, which the C++ library would bring along with
// much else: the engine reads numbers from host texts with it.
#include <charconv>

#include "decimal_parse.h"

namespace std {
from_chars_result from_chars(const char* first, const char* last, double& value, chars_format format) noexcept
{
    return lumeno_runtime::parseDouble(first, last, value, format);
}
}  // namespace std

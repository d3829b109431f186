// Case-insensitive matching of names and extensions.
#pragma once

#include <cctype>
#include <string>

namespace render {

inline std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace render

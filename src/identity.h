// What every edition in every format tells the host about itself, and the
// names its files carry. Hosts find a plug-in in a saved project by these, so
// none of them ever changes. The build reads the rows below too
// (cmake/Editions.cmake): keep each row on one line.
#pragma once

#include <cstdint>

namespace lumeno {

constexpr const char* kProductName = "Lumeno";
constexpr const char* kVendorName = "Quorrel";
// The release, as packages, VST3 and CLAP name it; the build takes the
// project's version from this line.
constexpr const char* kVersionText = "1.0.0";

// The release as VST2 hosts get it: major x 1000 + minor x 100 + patch x 10.
constexpr int versionNumber(const char* text)
{
    int parts[3] = {0, 0, 0};
    for (int part = 0; *text != '\0' && part < 3; ++text) {
        if (*text == '.')
            ++part;
        else
            parts[part] = parts[part] * 10 + (*text - '0');
    }
    return parts[0] * 1000 + parts[1] * 100 + parts[2] * 10;
}
constexpr int kVendorVersion = versionNumber(kVersionText);
static_assert(kVendorVersion == 1000, "VST2 hosts have known release 1.0.0 as 1000");
// The identifier VST2 hosts know the plug-in by; saved projects refer to it.
constexpr int kUniqueId = 5329484;

// What the plug-in is, for hosts and packages that show a description.
constexpr const char* kShortDescription = "Centre suppression: takes the lead voice out of a stereo mix";
constexpr const char* kDescription =
    "Lumeno splits a stereo mix into mid and side, replaces the mid by a low band and a high band, and rebuilds "
    "left and right with the untouched side: what is panned to the centre, usually the lead voice, drops away.";

// A VST3 class id as the four 32-bit words of its usual text form; the VST3
// layer lays the bytes out as each platform wants them.
struct ClassId {
    std::uint32_t words[4];
};

constexpr std::uint32_t wordOf(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) << 24 | std::uint32_t(std::uint8_t(b)) << 16 |
           std::uint32_t(std::uint8_t(c)) << 8 | std::uint32_t(std::uint8_t(d));
}

// The id by which a VST3 host takes a plug-in for the VST2 one in an old
// project: "VST", the VST2 unique id in four bytes, most significant first,
// then the plug-in's name in lower case, zero-padded to nine characters.
constexpr char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char nameCharacter(const char* name, int i)
{
    for (int k = 0; k < i; ++k)
        if (name[k] == '\0')
            return '\0';
    return lowerCase(name[i]);
}
constexpr ClassId vst2CompatibleClassId(int uniqueId, const char* name)
{
    const auto id = std::uint32_t(uniqueId);
    return ClassId{
        {wordOf('V', 'S', 'T', char(id >> 24)), wordOf(char(id >> 16), char(id >> 8), char(id), nameCharacter(name, 0)),
         wordOf(nameCharacter(name, 1), nameCharacter(name, 2), nameCharacter(name, 3), nameCharacter(name, 4)),
         wordOf(nameCharacter(name, 5), nameCharacter(name, 6), nameCharacter(name, 7), nameCharacter(name, 8))}};
}

// A class id that is sixteen ASCII characters.
constexpr ClassId asciiClassId(const char (&text)[17])
{
    return ClassId{{wordOf(text[0], text[1], text[2], text[3]), wordOf(text[4], text[5], text[6], text[7]),
                    wordOf(text[8], text[9], text[10], text[11]), wordOf(text[12], text[13], text[14], text[15])}};
}

struct EditionIdentity {
    int number;
    const char* vst2FileName;   // the VST2 library, without extension
    const char* lv2BundleName;  // NAME.lv2 holding NAME.so; an LV2 URI fixes its port set
    const char* lv2Uri;
    const char* vst3BundleName;  // NAME.vst3
    const char* clapFileName;    // NAME.clap
    const char* clapId;
    ClassId vst3ClassId;
};

// All three VST2 editions share one VST2 identity, so only one VST3 class can
// carry the VST2-compatible id. Edition 1 does: it is the original, and its
// VST2 library is the one named after the plug-in, so a project that names
// the VST2 plug-in most likely holds edition 1's three controls, which then
// come back under the same parameter ids.
// clang-format off
constexpr EditionIdentity kEditionIdentities[] = {
    {1, "Lumeno", "lumeno-edition1", "urn:quorrel:lumeno:edition1", "Lumeno-edition1", "Lumeno-edition1", "com.quorrel.lumeno.edition1", vst2CompatibleClassId(kUniqueId, kProductName)},
    {2, "Lumeno", "lumeno-edition2", "urn:quorrel:lumeno:edition2", "Lumeno-edition2", "Lumeno-edition2", "com.quorrel.lumeno.edition2", asciiClassId("LumenoV3Edition2")},
    {3, "lumeno_ver2", "lumeno-edition3", "urn:quorrel:lumeno:edition3", "Lumeno-edition3", "Lumeno-edition3", "com.quorrel.lumeno.edition3", asciiClassId("LumenoV3Edition3")},
};
// clang-format on

// The project every LV2 edition belongs to.
constexpr const char* kLv2ProjectUri = "urn:quorrel:lumeno";

// Null for an edition number that does not exist.
constexpr const EditionIdentity* editionIdentity(int number)
{
    for (const auto& identity : kEditionIdentities)
        if (identity.number == number)
            return &identity;
    return nullptr;
}

// Projects saved with edition 1's VST3 class found it under these bytes.
static_assert(kEditionIdentities[0].vst3ClassId.words[0] == 0x56535400 &&
                  kEditionIdentities[0].vst3ClassId.words[1] == 0x51524C6C &&
                  kEditionIdentities[0].vst3ClassId.words[2] == 0x756D656E &&
                  kEditionIdentities[0].vst3ClassId.words[3] == 0x6F000000,
              "edition 1's VST3 class id must stay the VST2-compatible one");
static_assert(kEditionIdentities[1].vst3ClassId.words[0] == 0x4C756D65 &&
                  kEditionIdentities[2].vst3ClassId.words[3] == 0x696F6E33,
              "editions 2 and 3 keep their VST3 class ids");

}  // namespace lumeno

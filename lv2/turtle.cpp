// Writes one edition's bundle description from the engine's table, at build
// time: manifest.ttl and the plug-in's own Turtle file.
//
//   lumeno_lv2_turtle EDITION BINARY PLUGIN_TTL OUTPUT_DIR
//
// Port values are VST2 host values: 0 to 1, defaults as in the VST2 build,
// no unit (the number is not in Hz, dB or %). Scale points name useful
// positions with the engine's own display texts.
//
// Versions: LV2 reads an odd minor version, or 0, as a development build; a
// release has an even, non-zero minor. The project's release MAJOR.MINOR.PATCH
// (lumeno::kVersionText) becomes minor 2 x (100 x MAJOR + MINOR) and micro
// PATCH: 1.0.0 is 200.0, 1.1.0 202.0, 1.1.3 202.3, 2.0.0 400.0. The order of
// releases is kept, and every release's minor is even and above 0.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editions.h"
#include "engine.h"
#include "identity.h"
#include "ports.h"

namespace {

using lumeno::Engine;
using lumeno::ParameterInfo;

struct Lv2Version {
    int minor;
    int micro;
};

constexpr Lv2Version lv2VersionOf(const char* release)
{
    int parts[3] = {0, 0, 0};
    for (int part = 0; *release != '\0' && part < 3; ++release) {
        if (*release == '.')
            ++part;
        else
            parts[part] = parts[part] * 10 + (*release - '0');
    }
    return {2 * (100 * parts[0] + parts[1]), parts[2]};
}

constexpr Lv2Version kLv2Version = lv2VersionOf(lumeno::kVersionText);
static_assert(kLv2Version.minor > 0 && kLv2Version.minor % 2 == 0, "a release has an even, non-zero minor version");
static_assert(lv2VersionOf("1.0.0").minor == 200 && lv2VersionOf("1.1.3").minor == 202 &&
                  lv2VersionOf("1.1.3").micro == 3,
              "the mapping above");

// The licence every bundle states (LICENSE at the root).
constexpr const char* kLicenseUri = "https://spdx.org/licenses/MIT";

// The shortest decimal that reads back as the same float, whether a host
// parses it straight to float or to double first.
std::string decimal(float value)
{
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value && static_cast<float>(std::strtod(text, nullptr)) == value)
            break;
    }
    std::string result = text;
    // Turtle reads "1" as an integer; a decimal point makes it a number of
    // the port's kind.
    if (result.find_first_of(".e") == std::string::npos)
        result += ".0";
    return result;
}

// "LowCut", "Low cut" -> "low_cut": a C identifier, the same in every edition.
std::string symbolOf(const char* name)
{
    std::string symbol;
    for (const char* c = name; *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == ' ') {
            symbol += '_';
        } else {
            if (std::isupper(ch) && !symbol.empty() && symbol.back() != '_')
                symbol += '_';
            symbol += static_cast<char>(std::tolower(ch));
        }
    }
    return symbol;
}

// "low_cut" -> "Low cut": hosts have room for more than VST2's eight characters.
std::string nameOf(const std::string& symbol)
{
    std::string name = symbol;
    for (char& c : name)
        if (c == '_')
            c = ' ';
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// What the engine shows at hostValue, with its unit: "100 Hz".
std::string labelOf(const Engine& engine, int index, float hostValue)
{
    char text[Engine::kTextLength + 1] = {};
    engine.displayTextOf(index, hostValue, text, Engine::kTextLength);
    std::string label = text;
    const auto first = label.find_first_not_of(' ');
    label = first == std::string::npos ? "" : label.substr(first, label.find_last_not_of(' ') - first + 1);
    const std::string unit = engine.parameter(index)->label;
    return unit.empty() ? label : label + " " + unit;
}

struct ScalePoint {
    float value;
    std::string label;
};

// The ends, the quarters and the default, each with a label of its own.
std::vector<ScalePoint> scalePointsOf(const Engine& engine, int index)
{
    std::vector<float> values = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    const float defaultValue = engine.parameter(index)->defaultValue;
    bool listed = false;
    for (float v : values)
        listed = listed || v == defaultValue;
    if (!listed)
        values.insert(std::upper_bound(values.begin(), values.end(), defaultValue), defaultValue);
    std::vector<ScalePoint> points;
    for (float v : values) {
        const std::string label = labelOf(engine, index, v);
        bool seen = label.empty();
        for (const ScalePoint& p : points)
            seen = seen || p.label == label;
        if (!seen)
            points.push_back({v, label});
    }
    return points;
}

const char* const kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pg:   <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix rdf:  <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";

std::string manifest(const std::string& uri, const std::string& binary, const std::string& ttl)
{
    std::string out = kPrefixes;
    out += "<" + uri + ">\n    a lv2:Plugin ;\n    lv2:binary <" + binary + "> ;\n";
    out += "    lv2:minorVersion " + std::to_string(kLv2Version.minor) + " ;\n";
    out += "    lv2:microVersion " + std::to_string(kLv2Version.micro) + " ;\n";
    out += "    rdfs:seeAlso <" + ttl + "> .\n";
    return out;
}

struct AudioPortInfo {
    const char* symbol;
    const char* name;
    bool input;
    const char* channel;  // pg:left or pg:right
};

constexpr AudioPortInfo kAudioPorts[lumeno_lv2::kNumAudioPorts] = {
    {"in_l", "Left in", true, "pg:left"},
    {"in_r", "Right in", true, "pg:right"},
    {"out_l", "Left out", false, "pg:left"},
    {"out_r", "Right out", false, "pg:right"},
};

std::string plugin(int edition, const std::string& uri)
{
    const Engine engine(*lumeno::editionTable(edition));
    const std::string in = "<" + uri + "#in>";
    const std::string out = "<" + uri + "#out>";

    std::string ttl = kPrefixes;
    ttl += "<" + std::string(lumeno::kLv2ProjectUri) + ">\n    a doap:Project ;\n";
    ttl += "    doap:name " + quoted(lumeno::kProductName) + " ;\n";
    ttl += "    doap:license <" + std::string(kLicenseUri) + "> ;\n";
    // Hosts take the plug-in's maker from its project.
    ttl += "    doap:maintainer [ foaf:name " + quoted(lumeno::kVendorName) + " ] .\n\n";
    // Hosts that want one stereo input and one stereo output (GStreamer)
    // find them as groups.
    ttl += in + "\n    a pg:InputGroup , pg:StereoGroup ;\n    lv2:symbol \"in\" ;\n    lv2:name \"Input\" .\n\n";
    ttl += out + "\n    a pg:OutputGroup , pg:StereoGroup ;\n    lv2:symbol \"out\" ;\n    lv2:name \"Output\" ;\n";
    ttl += "    pg:source " + in + " .\n\n";

    ttl += "<" + uri + ">\n    a lv2:Plugin , lv2:SpatialPlugin ;\n";
    ttl += "    lv2:project <" + std::string(lumeno::kLv2ProjectUri) + "> ;\n";
    ttl +=
        "    doap:name " + quoted(std::string(lumeno::kProductName) + " edition " + std::to_string(edition)) + " ;\n";
    ttl += "    doap:shortdesc " + quoted(lumeno::kShortDescription) + " ;\n";
    ttl += "    rdfs:comment " + quoted(lumeno::kDescription) + " ;\n";
    ttl += "    doap:license <" + std::string(kLicenseUri) + "> ;\n";
    ttl += "    lv2:minorVersion " + std::to_string(kLv2Version.minor) + " ;\n";
    ttl += "    lv2:microVersion " + std::to_string(kLv2Version.micro) + " ;\n";
    // run allocates nothing, takes no lock and does no I/O.
    ttl += "    lv2:optionalFeature lv2:hardRTCapable ;\n";
    ttl += "    pg:mainInput " + in + " ;\n    pg:mainOutput " + out + " ;\n";
    ttl += "    lv2:port";
    for (std::uint32_t i = 0; i < lumeno_lv2::kNumAudioPorts; ++i) {
        const AudioPortInfo& p = kAudioPorts[i];
        ttl += std::string(i == 0 ? " [\n" : " , [\n");
        ttl += std::string("        a ") + (p.input ? "lv2:InputPort" : "lv2:OutputPort") + " , lv2:AudioPort ;\n";
        ttl += "        lv2:index " + std::to_string(i) + " ;\n";
        ttl += "        lv2:symbol " + quoted(p.symbol) + " ;\n";
        ttl += "        lv2:name " + quoted(p.name) + " ;\n";
        ttl += "        pg:group " + (p.input ? in : out) + " ;\n";
        ttl += std::string("        lv2:designation ") + p.channel + "\n    ]";
    }
    for (int i = 0; i < engine.numParameters(); ++i) {
        const ParameterInfo& info = *engine.parameter(i);
        const std::string symbol = symbolOf(info.name);
        ttl += " , [\n        a lv2:InputPort , lv2:ControlPort ;\n";
        ttl += "        lv2:index " + std::to_string(lumeno_lv2::kFirstControlPort + static_cast<std::uint32_t>(i)) +
               " ;\n";
        ttl += "        lv2:symbol " + quoted(symbol) + " ;\n";
        ttl += "        lv2:name " + quoted(nameOf(symbol)) + " ;\n";
        ttl += "        lv2:default " + decimal(info.defaultValue) + " ;\n";
        ttl += "        lv2:minimum 0.0 ;\n        lv2:maximum 1.0";
        const std::vector<ScalePoint> points = scalePointsOf(engine, i);
        for (std::size_t n = 0; n < points.size(); ++n) {
            ttl += n == 0 ? " ;\n        lv2:scalePoint [\n" : " , [\n";
            ttl += "            rdfs:label " + quoted(points[n].label) + " ;\n";
            ttl += "            rdf:value " + decimal(points[n].value) + "\n        ]";
        }
        ttl += "\n    ]";
    }
    ttl += " .\n";
    return ttl;
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: lumeno_lv2_turtle EDITION BINARY PLUGIN_TTL OUTPUT_DIR\n", stderr);
        return 2;
    }
    const int edition = std::atoi(argv[1]);
    const lumeno::EditionIdentity* identity = lumeno::editionIdentity(edition);
    if (!identity) {
        std::fprintf(stderr, "no edition %s\n", argv[1]);
        return 2;
    }
    const std::string dir = argv[4];
    return writeFile(dir + "/manifest.ttl", manifest(identity->lv2Uri, argv[2], argv[3])) &&
                   writeFile(dir + "/" + argv[3], plugin(edition, identity->lv2Uri))
               ? 0
               : 1;
}

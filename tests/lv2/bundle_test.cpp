// What lilv, the library most LV2 hosts read bundles with, makes of each
// built bundle, and the checks lv2_validate does not make: indices
// contiguous and unique, symbols unique, every port with one direction and
// one type, defaults within their ranges, no required feature, the
// library's descriptor for the Turtle's URI. Control labels are checked
// against what the VST2 build displays.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "identity.h"
#include "lv2_library.h"
#include "plugin_under_test.h"

namespace {

const char* const kLv2 = "http://lv2plug.in/ns/lv2core#";

struct ControlPort {
    const char* symbol;
    const char* name;
    float defaultValue;
};

// The control ports each edition must have, in index order after the four
// audio ports: VST2's controls, defaults as the VST2 build's.
const std::map<int, std::vector<ControlPort>> kControls = {
    {1, {{"low_cut", "Low cut", 0.003f}, {"high_cut", "High cut", 0.8f}, {"strength", "Strength", 0.8f}}},
    {2,
     {{"low_cut", "Low cut", 0.003f},
      {"low_gain", "Low gain", 1.0f},
      {"high_cut", "High cut", 0.8f},
      {"high_gain", "High gain", 1.0f},
      {"strength", "Strength", 0.8f},
      {"output", "Output", 0.5f}}},
};
const std::vector<ControlPort>& controlsOf(int edition) { return kControls.at(edition == 3 ? 2 : edition); }

const char* const kAudioSymbols[] = {"in_l", "in_r", "out_l", "out_r"};

bool isCIdentifier(const std::string& s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

class BundleTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        world = lilv_world_new();
        const std::string bundle = "file://" + bundlePath() + "/";
        LilvNode* bundleUri = lilv_new_uri(world, bundle.c_str());
        lilv_world_load_bundle(world, bundleUri);
        lilv_node_free(bundleUri);
        const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
        ASSERT_EQ(lilv_plugins_size(plugins), 1u) << bundle;
        plugin = lilv_plugins_get(plugins, lilv_plugins_begin(plugins));
        // lilv reads the plug-in's own file only when asked about it.
        lilv_plugin_get_num_ports(plugin);
    }
    void TearDown() override
    {
        for (LilvNode* n : nodes)
            lilv_node_free(n);
        lilv_world_free(world);
    }
    int edition() const { return GetParam(); }
    std::string uri() const { return "urn:quorrel:lumeno:edition" + std::to_string(edition()); }
    std::string bundlePath() const
    {
        const std::string library = lumeno_test::lv2LibraryPath(edition());
        return library.substr(0, library.rfind('/'));
    }
    const LilvNode* lv2(const char* term)
    {
        nodes.push_back(lilv_new_uri(world, (std::string(kLv2) + term).c_str()));
        return nodes.back();
    }
    const LilvNode* node(const char* full)
    {
        nodes.push_back(lilv_new_uri(world, full));
        return nodes.back();
    }
    // Every object of (subject, predicate) in the loaded Turtle, as text.
    std::vector<std::string> objects(const LilvNode* subject, const LilvNode* predicate)
    {
        std::vector<std::string> found;
        LilvNodes* all = lilv_world_find_nodes(world, subject, predicate, nullptr);
        LILV_FOREACH(nodes, i, all)
        found.push_back(lilv_node_as_string(lilv_nodes_get(all, i)));
        lilv_nodes_free(all);
        return found;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> nodes;
};

TEST_P(BundleTest, OnePluginWithTheEditionsUriThatLilvVerifies)
{
    EXPECT_EQ(lilv_node_as_uri(lilv_plugin_get_uri(plugin)), uri());
    EXPECT_TRUE(lilv_plugin_verify(plugin));
    LilvNode* name = lilv_plugin_get_name(plugin);
    EXPECT_STREQ(lilv_node_as_string(name), ("Lumeno edition " + std::to_string(edition())).c_str());
    lilv_node_free(name);
    LilvNode* author = lilv_plugin_get_author_name(plugin);
    ASSERT_NE(author, nullptr) << "hosts show the maker";
    EXPECT_STREQ(lilv_node_as_string(author), "Quorrel");
    lilv_node_free(author);
}

// What lv2lint asks of a release (it is not in Debian, so it is checked
// here): a licence, a release version (an even, non-zero minor: 0 and odd
// minors are development builds) and descriptions. manifest.ttl and the
// plug-in's file both state the version; they must agree, so each property
// has exactly one value.
TEST_P(BundleTest, StatesItsLicenceReleaseVersionAndDescriptions)
{
    const LilvNode* self = lilv_plugin_get_uri(plugin);
    const LilvNode* project = node("urn:quorrel:lumeno");
    const char* const license = "http://usefulinc.com/ns/doap#license";
    for (const LilvNode* subject : {self, project}) {
        const std::vector<std::string> licenses = objects(subject, node(license));
        ASSERT_EQ(licenses.size(), 1u) << lilv_node_as_string(subject);
        EXPECT_EQ(licenses[0], "https://spdx.org/licenses/MIT");
    }

    // The release 1.0.0 is LV2 version 200.0: minor 2 x (100 x major + minor), micro patch.
    int major = -1, minor = -1, patch = -1;
    ASSERT_EQ(std::sscanf(lumeno::kVersionText, "%d.%d.%d", &major, &minor, &patch), 3);
    const std::vector<std::string> minors = objects(self, lv2("minorVersion"));
    const std::vector<std::string> micros = objects(self, lv2("microVersion"));
    ASSERT_EQ(minors.size(), 1u);
    ASSERT_EQ(micros.size(), 1u);
    EXPECT_EQ(std::stoi(minors[0]), 2 * (100 * major + minor));
    EXPECT_EQ(std::stoi(micros[0]), patch);
    EXPECT_GT(std::stoi(minors[0]), 0);
    EXPECT_EQ(std::stoi(minors[0]) % 2, 0);

    const std::vector<std::string> shortDescriptions = objects(self, node("http://usefulinc.com/ns/doap#shortdesc"));
    const std::vector<std::string> comments = objects(self, node("http://www.w3.org/2000/01/rdf-schema#comment"));
    ASSERT_EQ(shortDescriptions.size(), 1u);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(shortDescriptions[0], lumeno::kShortDescription);
    EXPECT_EQ(comments[0], lumeno::kDescription);
    EXPECT_FALSE(shortDescriptions[0].empty());
    EXPECT_GT(comments[0].size(), shortDescriptions[0].size());
}

// A plug-in that requires a feature does not run in lv2apply, lv2proc or
// ecasound at all.
TEST_P(BundleTest, RequiresNoFeatureAndPromisesRealTimeSafety)
{
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
    EXPECT_TRUE(lilv_nodes_contains(optional, lv2("hardRTCapable")));
    lilv_nodes_free(optional);
    EXPECT_FALSE(lilv_plugin_has_feature(plugin, lv2("inPlaceBroken")));
}

// From the raw statements, not from lilv's port list, which is indexed by
// lv2:index and would hide a duplicate.
TEST_P(BundleTest, PortIndicesContiguousAndUniqueSymbolsUniqueEachPortTypedOnce)
{
    LilvNodes* ports = lilv_world_find_nodes(world, lilv_plugin_get_uri(plugin), lv2("port"), nullptr);
    const std::size_t expected = 4 + controlsOf(edition()).size();
    EXPECT_EQ(lilv_nodes_size(ports), expected);
    std::set<long> indices;
    std::set<std::string> symbols;
    LILV_FOREACH(nodes, i, ports)
    {
        const LilvNode* port = lilv_nodes_get(ports, i);
        const std::vector<std::string> index = objects(port, lv2("index"));
        const std::vector<std::string> symbol = objects(port, lv2("symbol"));
        ASSERT_EQ(index.size(), 1u);
        ASSERT_EQ(symbol.size(), 1u);
        EXPECT_TRUE(indices.insert(std::stol(index[0])).second) << "index " << index[0] << " twice";
        EXPECT_TRUE(symbols.insert(symbol[0]).second) << "symbol " << symbol[0] << " twice";
        EXPECT_TRUE(isCIdentifier(symbol[0])) << symbol[0];
        const std::vector<std::string> types = objects(port, node("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"));
        const auto has = [&](const char* term) {
            return std::count(types.begin(), types.end(), std::string(kLv2) + term);
        };
        EXPECT_EQ(has("InputPort") + has("OutputPort"), 1) << symbol[0];
        EXPECT_EQ(has("AudioPort") + has("ControlPort"), 1) << symbol[0];
        EXPECT_EQ(types.size(), 2u) << symbol[0];
    }
    lilv_nodes_free(ports);
    ASSERT_FALSE(indices.empty());
    EXPECT_EQ(*indices.begin(), 0);
    EXPECT_EQ(*indices.rbegin(), static_cast<long>(indices.size()) - 1);
}

TEST_P(BundleTest, StereoAudioInGroupsThenTheVst2ControlsInOrder)
{
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), 4 + controlsOf(edition()).size());
    const LilvNode* group = node("http://lv2plug.in/ns/ext/port-groups#group");
    for (std::uint32_t i = 0; i < 4; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), kAudioSymbols[i]);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, lv2("AudioPort")));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, lv2(i < 2 ? "InputPort" : "OutputPort")));
        LilvNode* g = lilv_port_get(plugin, port, group);
        ASSERT_NE(g, nullptr) << "GStreamer offers a stereo plug-in only with port groups";
        EXPECT_EQ(lilv_node_as_string(g), uri() + (i < 2 ? "#in" : "#out"));
        lilv_node_free(g);
    }
    const std::vector<ControlPort>& controls = controlsOf(edition());
    for (std::size_t c = 0; c < controls.size(); ++c) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<std::uint32_t>(4 + c));
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), controls[c].symbol);
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_STREQ(lilv_node_as_string(name), controls[c].name);
        lilv_node_free(name);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, lv2("ControlPort")));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, lv2("InputPort")));
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, port, &def, &min, &max);
        ASSERT_TRUE(def && min && max) << controls[c].symbol;
        // Hosts parse the decimal to double, then to float.
        EXPECT_EQ(static_cast<float>(lilv_node_as_float(def)), controls[c].defaultValue) << controls[c].symbol;
        EXPECT_EQ(lilv_node_as_float(min), 0.0f);
        EXPECT_EQ(lilv_node_as_float(max), 1.0f);
        EXPECT_LE(lilv_node_as_float(min), lilv_node_as_float(def));
        EXPECT_LE(lilv_node_as_float(def), lilv_node_as_float(max));
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        // The port's number is a host value, in no unit.
        LilvNode* unit = lilv_port_get(plugin, port, node("http://lv2plug.in/ns/extensions/units#unit"));
        EXPECT_EQ(unit, nullptr) << controls[c].symbol;
        lilv_node_free(unit);
    }
}

// Each scale point is labelled with what the VST2 build shows at that host
// value, display text and unit.
TEST_P(BundleTest, ScalePointsAreLabelledAsTheVst2BuildDisplaysThem)
{
    auto vst2 = lumeno_test::createInstance(lumeno_test::edition(edition()));
    ASSERT_TRUE(vst2);
    const std::vector<ControlPort>& controls = controlsOf(edition());
    for (std::size_t c = 0; c < controls.size(); ++c) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<std::uint32_t>(4 + c));
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        ASSERT_NE(points, nullptr) << controls[c].symbol;
        EXPECT_GE(lilv_scale_points_size(points), 3u) << controls[c].symbol;
        std::set<std::string> labels;
        LILV_FOREACH(scale_points, i, points)
        {
            const LilvScalePoint* point = lilv_scale_points_get(points, i);
            const float value = lilv_node_as_float(lilv_scale_point_get_value(point));
            const std::string label = lilv_node_as_string(lilv_scale_point_get_label(point));
            vst2->setParameter(static_cast<VstInt32>(c), value);
            std::string display = vst2->parameterDisplay(static_cast<VstInt32>(c));
            display.erase(0, display.find_first_not_of(' '));
            display.erase(display.find_last_not_of(' ') + 1);
            EXPECT_EQ(label, display + " " + vst2->parameterLabel(static_cast<VstInt32>(c)))
                << controls[c].symbol << " at " << value;
            EXPECT_TRUE(labels.insert(label).second) << controls[c].symbol << ": " << label << " twice";
        }
        lilv_scale_points_free(points);
    }
}

// lilv instantiates only through the descriptor whose URI is the Turtle's.
TEST_P(BundleTest, TheLibrarysDescriptorCarriesTheTurtlesUri)
{
    const LilvNode* binary = lilv_plugin_get_library_uri(plugin);
    char* path = lilv_file_uri_parse(lilv_node_as_uri(binary), nullptr);
    EXPECT_EQ(std::string(path), lumeno_test::lv2LibraryPath(edition()));
    lilv_free(path);
    LilvInstance* instance = lilv_plugin_instantiate(plugin, 44100.0, nullptr);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(lilv_instance_get_uri(instance), uri());
    lilv_instance_free(instance);
}

INSTANTIATE_TEST_SUITE_P(Editions, BundleTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return lumeno_test::editionName(info.param); });

}  // namespace

// Each .clap file as a host first meets it: the entry, init counted, the
// factory and its one descriptor, the extensions a host asks for, the audio
// ports, and the calls a careless host makes out of order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clap_editions.h"

using lumeno_clap_test::allEditions;
using lumeno_clap_test::ClapEditionTest;

namespace {

using Module = ClapEditionTest;

// A CLAP feature list is an array of strings ended by a null pointer. A null array gives an empty
// list, so the comparison fails instead of crashing the test.
std::vector<std::string> features(const clap::PluginDescriptor& d)
{
    std::vector<std::string> list;
    for (const char* const* f = d.features; f && *f; ++f)
        list.push_back(*f);
    return list;
}

TEST_P(Module, EntryCountsRepeatedInitsAndOffersOnlyThePluginFactory)
{
    const clap::PluginEntry& entry = module->entry();
    EXPECT_EQ(entry.clap_version.major, 1u);
    EXPECT_EQ(entry.clap_version.minor, 2u);
    EXPECT_EQ(entry.clap_version.revision, 10u);
    // A wrapper and its host may both init the library; each pairs its own.
    ASSERT_TRUE(module->init());
    ASSERT_TRUE(module->init());
    // SetUp already made one init, so the count goes from 1 to 3 and back to 1 here. The factory
    // has to be there still, because one init is outstanding.
    module->deinit();
    module->deinit();
    ASSERT_NE(module->factory(), nullptr);
    // The last four differ from the real id by a suffix, by case, by a trailing space or by being
    // empty, so a prefix or case-blind comparison would be caught.
    for (const char* id : {"clap.preset-discovery-factory/2", "clap.preset-discovery-factory/draft-2",
                           "clap.plugin-factory/2", "CLAP.PLUGIN-FACTORY", "clap.plugin-factory ", ""})
        EXPECT_EQ(entry.get_factory(id), nullptr) << id;
    EXPECT_EQ(entry.get_factory(nullptr), nullptr);
    // The factory is the same object on every call.
    EXPECT_EQ(module->factory(), module->factory());
}

TEST_P(Module, FactoryDescribesOnePluginWithItsFixedId)
{
    const clap::PluginFactory* factory = module->factory();
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    // Read as a signed number this index is -1, which a signed test of index < 1 would let
    // through.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 0xFFFFFFFFu), nullptr);
    const clap::PluginDescriptor* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_STREQ(d->id, GetParam().id);
    EXPECT_STREQ(d->name, "Lumeno");
    EXPECT_STREQ(d->vendor, "Quorrel");
    EXPECT_STREQ(d->version, "1.0.0");
    for (const char* text : {d->url, d->manual_url, d->support_url, d->description})
        EXPECT_NE(text, nullptr);
    EXPECT_GT(std::strlen(d->description), 0u);
    EXPECT_EQ(features(*d), (std::vector<std::string>{"audio-effect", "stereo"}));
    // Compares addresses, not texts: the plug-in has to point at the very descriptor the factory
    // gives out.
    EXPECT_EQ(instance->plugin()->desc, d);
}

TEST_P(Module, CreatesOnlyItsOwnIdAndNeverCallsTheHostThere)
{
    const clap::PluginFactory* factory = module->factory();
    // A separate host, so that calls made by the fixture's own plug-in do not blur the zero
    // expected below.
    claphost::Host quiet;
    for (const lumeno_clap_test::Edition& other : allEditions()) {
        if (other.number != GetParam().number) {
            EXPECT_EQ(factory->create_plugin(factory, quiet.record(), other.id), nullptr) << other.id;
        }
    }
    for (const char* id : {"", "com.quorrel.lumeno", "com.quorrel.lumeno.edition", "Lumeno"})
        EXPECT_EQ(factory->create_plugin(factory, quiet.record(), id), nullptr) << id;
    EXPECT_EQ(factory->create_plugin(factory, quiet.record(), nullptr), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, nullptr, GetParam().id), nullptr);

    const clap::Plugin* plugin = factory->create_plugin(factory, quiet.record(), GetParam().id);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(quiet.calls, 0) << "create_plugin called the host";
    // Host extensions are the plug-in's to ask for from init on.
    EXPECT_TRUE(plugin->init(plugin));
    plugin->destroy(plugin);
}

TEST_P(Module, AnswersItsThreeExtensionsAndNoOther)
{
    const clap::Plugin* plugin = instance->plugin();
    const void* ports = plugin->get_extension(plugin, "clap.audio-ports");
    const void* params = plugin->get_extension(plugin, "clap.params");
    const void* state = plugin->get_extension(plugin, "clap.state");
    EXPECT_NE(ports, nullptr);
    EXPECT_NE(params, nullptr);
    EXPECT_NE(state, nullptr);
    // One record returned for two ids would pass the null checks, so the pointers have to differ
    // as well.
    EXPECT_TRUE(ports != params && params != state && ports != state);
    // Extensions the plug-in does not offer, mixed with near misses of those it does: a trailing
    // space, capitals, a draft suffix and a bare prefix.
    for (const char* id :
         {"clap.latency", "clap.tail", "clap.render", "clap.gui", "clap.note-ports", "clap.audio-ports-config",
          "clap.state-context/2", "clap.configurable-audio-ports/1", "clap.remote-controls/2", "clap.thread-check",
          "clap.log", "clap.audio-ports ", "CLAP.PARAMS", "clap.state.draft/0", "", "clap"})
        EXPECT_EQ(plugin->get_extension(plugin, id), nullptr) << id;
    EXPECT_EQ(plugin->get_extension(plugin, nullptr), nullptr);
}

TEST_P(Module, OneStereoMainPortEachWayThatMayShareBuffers)
{
    const clap::PluginAudioPorts* ports = instance->audioPorts();
    ASSERT_NE(ports, nullptr);
    const clap::Plugin* plugin = instance->plugin();
    clap::AudioPortInfo in{}, out{};
    ASSERT_EQ(ports->count(plugin, true), 1u);
    ASSERT_EQ(ports->count(plugin, false), 1u);
    ASSERT_TRUE(ports->get(plugin, 0, true, &in));
    ASSERT_TRUE(ports->get(plugin, 0, false, &out));
    for (const clap::AudioPortInfo* port : {&in, &out}) {
        EXPECT_EQ(port->flags, clap::kAudioPortIsMain);
        EXPECT_EQ(port->channel_count, 2u);
        ASSERT_NE(port->port_type, nullptr);
        EXPECT_STREQ(port->port_type, "stereo");
        EXPECT_GT(std::strlen(port->name), 0u);
        // name is a fixed-size array, so the length has to stay below its size to leave room for
        // the terminator.
        EXPECT_LT(std::strlen(port->name), sizeof port->name);
    }
    // Each port names the other's id as its pair, which is how CLAP says that a host may pass one
    // buffer for both input and output.
    EXPECT_EQ(in.in_place_pair, out.id);
    EXPECT_EQ(out.in_place_pair, in.id);
    clap::AudioPortInfo none{};
    EXPECT_FALSE(ports->get(plugin, 1, true, &none));
    EXPECT_FALSE(ports->get(plugin, 1, false, &none));
    EXPECT_FALSE(ports->get(plugin, 0, true, nullptr));
    // Hosts read them while active too.
    ASSERT_TRUE(instance->start());
    EXPECT_EQ(ports->count(plugin, true), 1u);
    EXPECT_TRUE(ports->get(plugin, 0, false, &none));
}

TEST_P(Module, CallsOutOfOrderAreRefusedAndLeaveNoTrace)
{
    const clap::Plugin* plugin = instance->plugin();
    std::vector<float> buffers[4];
    // Outputs start at 0.25 like the inputs, so the loop further down can tell that the refused
    // blocks wrote nothing to either.
    for (auto& b : buffers)
        b.assign(64, 0.25f);
    // Nothing processes before activate, or after deactivate.
    EXPECT_EQ(instance->process(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(), 64),
              clap::kProcessError);
    EXPECT_FALSE(plugin->start_processing(plugin));
    plugin->reset(plugin);
    plugin->stop_processing(plugin);
    EXPECT_FALSE(plugin->init(plugin)) << "a second init";
    // Called on the record, so Instance's own flags stay false and its stop() would not undo this.
    // The deactivate below is needed, or start() at the end would be refused as a second activate.
    ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 64));
    EXPECT_FALSE(plugin->activate(plugin, 48000.0, 1, 64)) << "activate while active";
    plugin->deactivate(plugin);
    EXPECT_EQ(instance->process(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(), 64),
              clap::kProcessError);
    for (const auto& b : buffers)
        for (float s : b)
            ASSERT_EQ(s, 0.25f);
    EXPECT_EQ(plugin->process(plugin, nullptr), clap::kProcessError);
    // And the usual road still works after all that.
    ASSERT_TRUE(instance->start());
    // Instance::process turns a constant_mask that is not zero into an error, so this status also
    // proves that the plug-in cleared the mask.
    EXPECT_EQ(instance->process(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(), 64),
              clap::kProcessContinue);
    plugin->on_main_thread(plugin);
}

TEST_P(Module, ExportsClapEntryAndNothingAHostOfAnotherFormatLooksFor)
{
    EXPECT_TRUE(module->exports("clap_entry"));
    // These are the entry points that VST2, VST3 and LV2 hosts look up, and clap_entry with a
    // leading underscore; exporting one could make such a host load the file as its own format.
    for (const char* name : {"VSTPluginMain", "main", "GetPluginFactory", "lv2_descriptor", "_clap_entry"})
        EXPECT_FALSE(module->exports(name)) << name;
}

TEST_P(Module, ManyInstancesLiveSideBySide)
{
    std::vector<std::unique_ptr<claphost::Instance>> more;
    for (int i = 0; i < 8; ++i) {
        more.push_back(newInstance());
        ASSERT_TRUE(more.back());
        ASSERT_TRUE(more.back()->start(44100.0 + i, 256));
    }
    // Each has its own controls.
    claphost::EventList change;
    change.add(0, 0, 0.5);
    // CLAP has an inactive plug-in flushed on the main thread, so this one is stopped first.
    more[3]->stop();
    more[3]->params()->flush(more[3]->plugin(), change.input(), nullptr);
    // A float holds 0.5 exactly, so equality is the right test. The neighbour and the fixture's
    // plug-in have to be at their defaults still, which must differ from 0.5 for the check to mean
    // anything.
    EXPECT_EQ(more[3]->value(0), 0.5);
    EXPECT_NE(more[2]->value(0), 0.5);
    EXPECT_NE(instance->value(0), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Clap, Module, testing::ValuesIn(allEditions()), lumeno_clap_test::editionName);

}  // namespace

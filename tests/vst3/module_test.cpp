// Each built bundle as a host first meets it: the module's exports, the
// factory and its one class, the interfaces an instance answers (and those
// it must refuse), its buses and what it says about processing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vst3_editions.h"

using lumeno_vst3_test::allEditions;
using lumeno_vst3_test::expectedClassId;
using lumeno_vst3_test::Vst3EditionTest;
using vst3host::query;
using namespace vst3;

namespace {

// Takes the length explicitly because an id may contain zero bytes, where a string built from the
// pointer alone would end. Both forms of the edition 1 id at the end of these tests have one among
// their first four bytes.
std::string bytesOf(const char8* bytes) { return std::string(bytes, 16); }
std::string bytesOf(const Uid& uid) { return bytesOf(uid.bytes); }

using Module = Vst3EditionTest;

// Besides the factory function, each platform has its own pair of load and unload calls. The other
// platform's load call must be absent, so a bundle cannot carry both sets.
TEST_P(Module, ExportsThePlatformsLoadCalls)
{
    EXPECT_TRUE(module->exports("GetPluginFactory"));
#if defined(_WIN32)
    EXPECT_TRUE(module->exports("InitDll"));
    EXPECT_TRUE(module->exports("ExitDll"));
    EXPECT_FALSE(module->exports("ModuleEntry"));
#else
    EXPECT_TRUE(module->exports("ModuleEntry"));
    EXPECT_TRUE(module->exports("ModuleExit"));
    EXPECT_FALSE(module->exports("InitDll"));
#endif
}

TEST_P(Module, FactoryNamesTheVendorAndAnswersItsOwnInterfacesOnly)
{
    IPluginFactory* factory = module->factory();
    PFactoryInfo info;
    // Filled with a non-zero byte, so a field the factory leaves unwritten fails below. The empty
    // url and email in particular must really be written as empty strings.
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Quorrel");
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, kUnicode);

    // All four ids must give the very pointer the factory already has, not just some working
    // interface. Each successful query hands over a reference, which is released at once.
    for (const Uid* iid : {&kFUnknownIid, &kIPluginFactoryIid, &kIPluginFactory2Iid, &kIPluginFactory3Iid}) {
        auto* answer = query<FUnknown>(factory, *iid);
        EXPECT_EQ(answer, static_cast<FUnknown*>(factory));
        if (answer)
            answer->release();
    }
    // Starts out non-null, so the check for null afterwards proves that the refusal cleared the
    // pointer.
    void* none = &info;
    EXPECT_EQ(factory->queryInterface(kIComponentIid.bytes, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
}

TEST_P(Module, HasOneClassOfTheEditionsIdInEveryForm)
{
    // This query takes a reference to the factory, given back at the end of the test.
    auto* factory3 = query<IPluginFactory3>(module->factory(), kIPluginFactory3Iid);
    ASSERT_TRUE(factory3);
    // The expected id as raw bytes, the common measure for the three class descriptions below,
    // which must all describe the same class.
    const std::string cid = bytesOf(expectedClassId(GetParam().number));
    EXPECT_EQ(factory3->countClasses(), 1);

    PClassInfo info;
    ASSERT_EQ(factory3->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(bytesOf(info.cid), cid);
    EXPECT_EQ(info.cardinality, kManyInstances);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "Lumeno");

    PClassInfo2 info2;
    ASSERT_EQ(factory3->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(bytesOf(info2.cid), cid);
    EXPECT_STREQ(info2.category, "Audio Module Class");
    EXPECT_STREQ(info2.name, "Lumeno");
    EXPECT_EQ(info2.classFlags, 0u);
    EXPECT_STREQ(info2.subCategories, "Fx");
    EXPECT_STREQ(info2.vendor, "Quorrel");
    EXPECT_STREQ(info2.version, "1.0.0");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // any version text that begins with "VST 3" passes.
    EXPECT_EQ(std::string(info2.sdkVersion).rfind("VST 3", 0), 0u);

    PClassInfoW infoW;
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_EQ(bytesOf(infoW.cid), cid);
    EXPECT_STREQ(infoW.category, "Audio Module Class");
    // The Unicode form holds its name, vendor and version in 16-bit characters, so they are turned
    // into ASCII first. The category and subcategories are plain char text here too.
    EXPECT_EQ(vst3host::ascii(infoW.name, 64), "Lumeno");
    EXPECT_EQ(vst3host::ascii(infoW.vendor, 64), "Quorrel");
    EXPECT_EQ(vst3host::ascii(infoW.version, 64), "1.0.0");
    EXPECT_STREQ(infoW.subCategories, "Fx");

    // One below the range, the first index past the only class, and the largest int32. The last
    // would catch an index check that overflows when it adds to the index.
    for (int32 index : {-1, 1, 0x7FFFFFFF}) {
        EXPECT_NE(factory3->getClassInfo(index, &info), kResultOk) << index;
        EXPECT_NE(factory3->getClassInfo2(index, &info2), kResultOk) << index;
        EXPECT_NE(factory3->getClassInfoUnicode(index, &infoW), kResultOk) << index;
    }
    EXPECT_EQ(factory3->setHostContext(&host), kResultOk);
    factory3->release();
}

TEST_P(Module, MakesInstancesOfItsClassOnlyAndOnlyWithInterfacesItHas)
{
    IPluginFactory* factory = module->factory();
    const Uid cid = expectedClassId(GetParam().number);
    // Points at itself only to be non-null, so that a refusal has something to clear. It is set
    // again before the second refusal, because the first one leaves it null.
    void* obj = &obj;
    // The id of another edition: bundle 1 is asked for class 2 and every other bundle for class 1,
    // so no edition may answer to a neighbour's id.
    const Uid otherClass = expectedClassId(GetParam().number == 1 ? 2 : 1);
    EXPECT_EQ(factory->createInstance(otherClass.bytes, kIComponentIid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = &obj;
    // The class is right this time but the interface is one its instances lack, so the call must
    // fail and leave the pointer null.
    EXPECT_EQ(factory->createInstance(cid.bytes, kIPlugViewIid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // With nowhere to put the result, the call has to fail instead of writing through the null
    // pointer.
    EXPECT_NE(factory->createInstance(cid.bytes, kIComponentIid.bytes, nullptr), kResultOk);

    // Any of the instance's interfaces will do for a start, with one
    // reference for the caller.
    for (const Uid* iid : {&kIAudioProcessorIid, &kIEditControllerIid, &kFUnknownIid}) {
        ASSERT_EQ(factory->createInstance(cid.bytes, iid->bytes, &obj), kResultOk);
        // A count of 0 after a single release shows that the new object came with exactly one
        // reference, whichever interface was asked for first.
        EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
    }
}

// Every interface id the host side knows, with whether an instance has it.
struct Query {
    // Used in failure messages, since the id alone would not tell a reader which interface went
    // wrong.
    const char* name;
    const Uid* iid;
    bool answered;
};

// The table is the contract: an interface the plug-in gains or loses needs its flag changed here.
// The first six are answered and the rest refused, among them factory, host-side and view
// interfaces.
const Query kQueries[] = {
    {"FUnknown", &kFUnknownIid, true},
    {"IPluginBase", &kIPluginBaseIid, true},
    {"IComponent", &kIComponentIid, true},
    {"IAudioProcessor", &kIAudioProcessorIid, true},
    {"IEditController", &kIEditControllerIid, true},
    {"IProcessContextRequirements", &kIProcessContextRequirementsIid, true},
    {"IPluginFactory", &kIPluginFactoryIid, false},
    {"IPluginFactory2", &kIPluginFactory2Iid, false},
    {"IPluginFactory3", &kIPluginFactory3Iid, false},
    {"IEditController2", &kIEditController2Iid, false},
    {"IConnectionPoint", &kIConnectionPointIid, false},
    {"IMessage", &kIMessageIid, false},
    {"IAttributeList", &kIAttributeListIid, false},
    {"IBStream", &kIBStreamIid, false},
    {"ISizeableStream", &kISizeableStreamIid, false},
    {"IParameterChanges", &kIParameterChangesIid, false},
    {"IParamValueQueue", &kIParamValueQueueIid, false},
    {"IEventList", &kIEventListIid, false},
    {"IComponentHandler", &kIComponentHandlerIid, false},
    {"IComponentHandler2", &kIComponentHandler2Iid, false},
    {"IHostApplication", &kIHostApplicationIid, false},
    {"IUnitInfo", &kIUnitInfoIid, false},
    {"IAudioPresentationLatency", &kIAudioPresentationLatencyIid, false},
    {"IMidiMapping", &kIMidiMappingIid, false},
    {"IPlugInterfaceSupport", &kIPlugInterfaceSupportIid, false},
    {"IStreamAttributes", &kIStreamAttributesIid, false},
    {"IPlugView", &kIPlugViewIid, false},
    {"IEditControllerHostEditing", &kIEditControllerHostEditingIid, false},
    {"IInfoListener", &kIInfoListenerIid, false},
};

// Ids Ardour was seen to ask for that no interface description has, and
// one nobody uses.
const Uid kForeignIids[] = {
    makeUid(0x50553FD9, 0x1D2C4C24, 0xB410F484, 0xC5FB9F3F),
    makeUid(0xC3B17BC0, 0x2C174494, 0x80293402, 0xFBC4BBF8),
    makeUid(0x31E29A7A, 0xE55043AD, 0x8B95B9B8, 0xDA1FBE1E),
    makeUid(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210),
};

TEST_P(Module, InstanceAnswersExactlyItsInterfacesFromEveryOneOfThem)
{
    // The three interfaces the fixture already holds. Each one must answer every id alike, so it
    // makes no difference which of them a host starts from.
    FUnknown* faces[] = {instance->component(), instance->processor(), instance->controller()};
    // The reference value for object identity. It holds one reference through the loops, which the
    // count after them takes into account.
    auto* identity = query<FUnknown>(instance->component(), kFUnknownIid);
    ASSERT_TRUE(identity);
    for (FUnknown* from : faces) {
        for (const Query& q : kQueries) {
            // Non-null on purpose, so a refused query is seen to reset it.
            void* obj = &obj;
            const tresult result = from->queryInterface(q.iid->bytes, &obj);
            if (!q.answered) {
                EXPECT_EQ(result, kNoInterface) << q.name;
                EXPECT_EQ(obj, nullptr) << q.name;
                continue;
            }
            ASSERT_EQ(result, kResultOk) << q.name;
            ASSERT_NE(obj, nullptr) << q.name;
            // Whichever interface is asked, FUnknown names one object.
            auto* unknown = static_cast<FUnknown*>(obj);
            // Pointers to different interfaces of one object may differ, so they are not compared
            // directly. As in COM, only the FUnknown answer identifies the object, and it must be
            // the same from every interface.
            auto* same = query<FUnknown>(unknown, kFUnknownIid);
            EXPECT_EQ(same, identity) << q.name;
            if (same)
                same->release();
            unknown->release();
        }
        for (const Uid& iid : kForeignIids) {
            void* obj = &obj;
            EXPECT_EQ(from->queryInterface(iid.bytes, &obj), kNoInterface);
            EXPECT_EQ(obj, nullptr);
        }
        // A null result pointer is refused even for an interface the instance has.
        EXPECT_NE(from->queryInterface(kIComponentIid.bytes, nullptr), kResultOk);
    }
    // Every successful query in the loops was paired with a release, so only the fixture's
    // references and this one are left: four before the call, three after it. A higher number
    // would mean a leaked reference.
    EXPECT_EQ(identity->release(), 3u);  // the fixture's three
    auto* components = query<IComponent>(instance->processor(), kIComponentIid);
    ASSERT_TRUE(components);
    EXPECT_EQ(components, instance->component());
    // Traces the count by hand: three from the fixture and one from the query above make 4, addRef
    // gives 5, and the two releases return 4 and then 3, where the test began.
    EXPECT_EQ(components->addRef(), 5u);
    EXPECT_EQ(components->release(), 4u);
    EXPECT_EQ(components->release(), 3u);
}

TEST_P(Module, HasOneStereoMainBusEachWayAndNoEventBus)
{
    IComponent* component = instance->component();
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
    for (int32 dir : {kInput, kOutput}) {
        BusInfo bus;
        // Filled with junk first, so a field that getBusInfo forgets to set does not pass by
        // chance.
        std::memset(&bus, 0x5A, sizeof bus);
        ASSERT_EQ(component->getBusInfo(kAudio, dir, 0, bus), kResultOk);
        EXPECT_EQ(bus.mediaType, kAudio);
        EXPECT_EQ(bus.direction, dir);
        EXPECT_EQ(bus.channelCount, 2);
        EXPECT_EQ(vst3host::ascii(bus.name, 128), dir == kInput ? "Stereo In" : "Stereo Out");
        EXPECT_EQ(bus.busType, kMain);
        EXPECT_EQ(bus.flags, static_cast<uint32>(kDefaultActive));
        // Index 1 is the first one past the only audio bus, and index 0 is already too high for
        // events, which have no bus. Reading and activating must both respect these limits.
        EXPECT_NE(component->getBusInfo(kAudio, dir, 1, bus), kResultOk);
        EXPECT_NE(component->getBusInfo(kEvent, dir, 0, bus), kResultOk);
        EXPECT_NE(component->activateBus(kAudio, dir, 1, 1), kResultOk);
        // Starts as 0, an arrangement without speakers, so kStereo can only come from the call.
        SpeakerArrangement arrangement = 0;
        ASSERT_EQ(instance->processor()->getBusArrangement(dir, 0, arrangement), kResultOk);
        EXPECT_EQ(arrangement, kStereo);
        EXPECT_NE(instance->processor()->getBusArrangement(dir, 1, arrangement), kResultOk);
    }
    char8 controller[16];
    EXPECT_NE(component->getControllerClassId(controller), kResultOk) << "one object: no controller class";
}

TEST_P(Module, AcceptsStereoToStereoOnly)
{
    IAudioProcessor* processor = instance->processor();
    // Both arrays have room for two buses, the largest case here. Entries a case leaves out are
    // zero, and numIns and numOuts tell the processor how many to read.
    struct Case {
        SpeakerArrangement in[2];
        int32 numIns;
        SpeakerArrangement out[2];
        int32 numOuts;
        tresult expected;
    };
    // Only the first row is accepted. The others vary the speakers on either side, the number of
    // buses, and last add one more speaker bit to stereo, which a test for the stereo bits alone
    // would let through.
    const Case cases[] = {
        {{kStereo}, 1, {kStereo}, 1, kResultTrue},
        {{kMono}, 1, {kMono}, 1, kResultFalse},
        {{kStereo}, 1, {kMono}, 1, kResultFalse},
        {{kMono}, 1, {kStereo}, 1, kResultFalse},
        {{kStereo, kStereo}, 2, {kStereo}, 1, kResultFalse},
        {{kStereo}, 1, {kStereo, kStereo}, 2, kResultFalse},
        {{}, 0, {kStereo}, 1, kResultFalse},
        {{kStereo | (1u << 2)}, 1, {kStereo}, 1, kResultFalse},
    };
    for (const Case& c : cases) {
        // Copied because the table is const while setBusArrangements takes writable arrays.
        SpeakerArrangement in[2] = {c.in[0], c.in[1]};
        SpeakerArrangement out[2] = {c.out[0], c.out[1]};
        EXPECT_EQ(processor->setBusArrangements(in, c.numIns, out, c.numOuts), c.expected)
            << c.numIns << " in " << c.in[0] << ", " << c.numOuts << " out " << c.out[0];
    }
}

TEST_P(Module, ProcessesFloatsAndDoublesWithoutLatencyTailOrContext)
{
    IAudioProcessor* processor = instance->processor();
    EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(processor->canProcessSampleSize(2), kResultFalse) << "no such sample size";
    // The order checks that set-ups can follow one another: doubles first, then a sample size that
    // does not exist, then floats at another rate. The refused one must not stop the next from
    // being accepted.
    ProcessSetup doubles{kRealtime, kSample64, 512, 44100.0};
    EXPECT_EQ(processor->setupProcessing(doubles), kResultOk);
    ProcessSetup unknown{kRealtime, 2, 512, 44100.0};
    EXPECT_NE(processor->setupProcessing(unknown), kResultOk);
    ProcessSetup floats{kOffline, kSample32, 512, 96000.0};
    EXPECT_EQ(processor->setupProcessing(floats), kResultOk);
    // Asked only after a valid set-up, as a host would do. Latency and tail are both none, and the
    // requirements below are 0, so the plug-in asks for no part of the process context.
    EXPECT_EQ(processor->getLatencySamples(), 0u);
    EXPECT_EQ(processor->getTailSamples(), kNoTail);
    auto* requirements = query<IProcessContextRequirements>(processor, kIProcessContextRequirementsIid);
    ASSERT_TRUE(requirements);
    EXPECT_EQ(requirements->getProcessContextRequirements(), 0u);
    requirements->release();
    // The plug-in has no view of its own, so a null answer is the expected one and leaves the host
    // to show its generic editor.
    EXPECT_EQ(instance->controller()->createView(kEditorViewType), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Vst3, Module, testing::ValuesIn(allEditions()), lumeno_vst3_test::editionName);

// The bytes of two ids as each platform stores them, written out by hand.
TEST(Vst3Ids, BytesFollowThePlatformsOrder)
{
#if defined(_WIN32)
    // The two platforms differ only in the first eight bytes. Here the first four are reversed and
    // the next two pairs are each swapped: E8 31 FF 31 F2 D5 43 01 in the other branch is 31 FF 31
    // E8 D5 F2 01 43 here. The last eight bytes are the same in both.
    const unsigned char component[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                         0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
    const unsigned char edition1[16] = {0x00, 0x54, 0x53, 0x56, 0x52, 0x51, 0x6C, 0x4C,
                                        0x75, 0x6D, 0x65, 0x6E, 0x6F, 0x00, 0x00, 0x00};
#else
    const unsigned char component[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                         0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
    const unsigned char edition1[16] = {0x56, 0x53, 0x54, 0x00, 0x51, 0x52, 0x4C, 0x6C,
                                        0x75, 0x6D, 0x65, 0x6E, 0x6F, 0x00, 0x00, 0x00};
#endif
    // Compared as bytes, not as Uid values: a wrong order in the code that builds ids would affect
    // both sides of a Uid comparison and go unnoticed.
    EXPECT_EQ(bytesOf(kIComponentIid), std::string(reinterpret_cast<const char*>(component), 16));
    EXPECT_EQ(bytesOf(expectedClassId(1)), std::string(reinterpret_cast<const char*>(edition1), 16));
}

}  // namespace

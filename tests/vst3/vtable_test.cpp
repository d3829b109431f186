// The instance and factory called the way a C host calls them: through the
// slot numbers of the interface tables, with the object as an explicit first
// argument and, on 32-bit Windows, the stdcall convention. Written apart from
// the C++ declarations, so a wrong slot or a wrong convention (thiscall on
// 32-bit Windows keeps `this` in a register) shows here.
#include <gtest/gtest.h>

#include <cstring>

#include "vst3_editions.h"

using lumeno_vst3_test::allEditions;
using lumeno_vst3_test::Vst3EditionTest;

namespace {

#if defined(_WIN32) && !defined(_WIN64)
#define C_HOST_CALL __stdcall
#else
#define C_HOST_CALL
#endif

using Result = std::int32_t;

// Slot n of the object's first table, as a function of the given type.
template <class Function>
Function slot(void* object, int n)
{
    void** table = *static_cast<void***>(object);
    Function f;
    std::memcpy(&f, &table[n], sizeof f);
    return f;
}

using QueryFn = Result(C_HOST_CALL*)(void* self, const char* iid, void** obj);
using CountFn = std::uint32_t(C_HOST_CALL*)(void* self);
using Int32Fn = std::int32_t(C_HOST_CALL*)(void* self);
using BusCountFn = std::int32_t(C_HOST_CALL*)(void* self, std::int32_t type, std::int32_t dir);
using SampleSizeFn = Result(C_HOST_CALL*)(void* self, std::int32_t size);
using GetNormalizedFn = double(C_HOST_CALL*)(void* self, std::uint32_t id);
using SetNormalizedFn = Result(C_HOST_CALL*)(void* self, std::uint32_t id, double value);
using PlainFn = double(C_HOST_CALL*)(void* self, std::uint32_t id, double value);
using LatencyFn = std::uint32_t(C_HOST_CALL*)(void* self);

using VtableCalls = Vst3EditionTest;

TEST_P(VtableCalls, SlotsAndConventionAreTheInterfaces)
{
    void* factory = module->factory();
    EXPECT_EQ(slot<Int32Fn>(factory, 4)(factory), 1) << "IPluginFactory::countClasses";

    void* component = instance->component();
    EXPECT_EQ(slot<CountFn>(component, 1)(component), 4u) << "FUnknown::addRef";
    EXPECT_EQ(slot<CountFn>(component, 2)(component), 3u) << "FUnknown::release";
    EXPECT_EQ(slot<BusCountFn>(component, 7)(component, 0, 1), 1) << "IComponent::getBusCount";
    EXPECT_EQ(slot<BusCountFn>(component, 7)(component, 1, 0), 0) << "IComponent::getBusCount";

    void* processor = nullptr;
    ASSERT_EQ(slot<QueryFn>(component, 0)(component, vst3::kIAudioProcessorIid.bytes, &processor), 0);
    EXPECT_EQ(slot<SampleSizeFn>(processor, 5)(processor, 0), 0) << "IAudioProcessor::canProcessSampleSize";
    EXPECT_EQ(slot<SampleSizeFn>(processor, 5)(processor, 2), 1) << "IAudioProcessor::canProcessSampleSize";
    EXPECT_EQ(slot<LatencyFn>(processor, 6)(processor), 0u) << "IAudioProcessor::getLatencySamples";
    EXPECT_EQ(slot<LatencyFn>(processor, 10)(processor), 0u) << "IAudioProcessor::getTailSamples";
    EXPECT_EQ(slot<CountFn>(processor, 2)(processor), 3u);

    void* controller = nullptr;
    ASSERT_EQ(slot<QueryFn>(component, 0)(component, vst3::kIEditControllerIid.bytes, &controller), 0);
    EXPECT_EQ(slot<Int32Fn>(controller, 8)(controller), GetParam().numParams) << "IEditController::getParameterCount";
    EXPECT_EQ(slot<SetNormalizedFn>(controller, 15)(controller, 0, 0.625), 0) << "IEditController::setParamNormalized";
    EXPECT_EQ(slot<GetNormalizedFn>(controller, 14)(controller, 0), 0.625) << "IEditController::getParamNormalized";
    EXPECT_EQ(slot<PlainFn>(controller, 12)(controller, 1, 0.375), 0.375) << "IEditController::normalizedParamToPlain";
    EXPECT_EQ(slot<PlainFn>(controller, 13)(controller, 1, 0.125), 0.125) << "IEditController::plainParamToNormalized";
    EXPECT_EQ(slot<CountFn>(controller, 2)(controller), 3u);
}

INSTANTIATE_TEST_SUITE_P(Vst3, VtableCalls, testing::ValuesIn(allEditions()), lumeno_vst3_test::editionName);

}  // namespace

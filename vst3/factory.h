// The module's factory: one class, the module's edition, made on request.
#pragma once

#include <atomic>

#include "editions.h"
#include "host_entry.h"
#include "vst3abi.h"

namespace lumeno_vst3 {

// Apart from the atomic reference count nothing changes after construction, so calls from several
// host threads share no other writable state of the factory.
class Factory final : public vst3::IPluginFactory3 {
public:
    explicit Factory(const lumeno::Edition& edition);

    // The factory lives as long as the module; references are only counted.
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API queryInterface(const vst3::char8* iid, void** obj) override;
    LUMENO_HOST_ENTRY vst3::uint32 LUMENO_VST3_API addRef() override;
    // Returns the count left, which stops at 0; reaching it destroys nothing.
    LUMENO_HOST_ENTRY vst3::uint32 LUMENO_VST3_API release() override;

    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getFactoryInfo(vst3::PFactoryInfo* info) override;
    LUMENO_HOST_ENTRY vst3::int32 LUMENO_VST3_API countClasses() override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getClassInfo(vst3::int32 index, vst3::PClassInfo* info) override;
    // On success the caller owns one reference to the new object and must release it.
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API createInstance(vst3::FIDString cid, vst3::FIDString iid,
                                                                   void** obj) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getClassInfoUnicode(vst3::int32 index,
                                                                        vst3::PClassInfoW* info) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setHostContext(vst3::FUnknown* context) override;

private:
    // Held by reference and passed to every Plugin made, so the edition must outlive the factory.
    const lumeno::Edition& edition_;
    const vst3::Uid classId_;
    // Starts at 0, because GetPluginFactory adds a reference for each caller, the first included.
    std::atomic<vst3::uint32> references_;
};

}  // namespace lumeno_vst3

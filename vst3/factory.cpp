/*
 * Tells the host about the module's single class and makes instances of it. The class id is worked
 * out once, at construction, and then serves both the info records and the check in
 * createInstance, so a host can ask for exactly the id it was shown. Each new Plugin is handed
 * over to the caller; the factory keeps no pointer to it.
 */
#include "factory.h"

#include <cstring>
#include <new>

#include "classid.h"
#include "identity.h"
#include "plugin.h"
#include "utf16.h"

namespace lumeno_vst3 {
namespace {

using namespace vst3;

constexpr const char* kSubCategories = "Fx";
// The interface version this layer was written against.
constexpr const char* kSdkVersion = "VST 3.7.14";

}  // namespace

// The edition's number must have an identity row, since the result of the lookup is dereferenced
// at once.
Factory::Factory(const lumeno::Edition& edition)
    : edition_(edition), classId_(uidOf(lumeno::editionIdentity(edition.number)->vst3ClassId)), references_(0)
{
}

tresult Factory::queryInterface(const char8* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    // The factory interfaces extend one another, so one pointer answers all four ids.
    if (!(sameUid(iid, kFUnknownIid) || sameUid(iid, kIPluginFactoryIid) || sameUid(iid, kIPluginFactory2Iid) ||
          sameUid(iid, kIPluginFactory3Iid)))
        return kNoInterface;
    *obj = static_cast<IPluginFactory3*>(this);
    addRef();
    return kResultOk;
}

// Relaxed order is enough because no memory is freed on this count, unlike Plugin's.
uint32 Factory::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 Factory::release()
{
    // A host that releases more than it holds finds the count at zero still.
    uint32 held = references_.load(std::memory_order_relaxed);
    // A failed exchange reloads held, so zero is tested again on each try. A plain subtraction at
    // 0 would wrap to 4294967295.
    while (held > 0 && !references_.compare_exchange_weak(held, held - 1, std::memory_order_relaxed)) {
    }
    return held > 0 ? held - 1 : 0;
}

tresult Factory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    copyText(lumeno::kVendorName, info->vendor, sizeof info->vendor);
    copyText("", info->url, sizeof info->url);
    copyText("", info->email, sizeof info->email);
    info->flags = kUnicode;
    return kResultOk;
}

int32 Factory::countClasses() { return 1; }

// The fields the three class-info records share, each in its record's
// character type.
template <class Info>
void putClass(const Uid& id, Info& info)
{
    std::memcpy(info.cid, id.bytes, sizeof info.cid);
    info.cardinality = kManyInstances;
    putText(kVstAudioEffectClass, info.category);
    putText(lumeno::kProductName, info.name);
}

template <class Info>
void putClassDetails(const Uid& id, Info& info)
{
    putClass(id, info);
    info.classFlags = 0;  // processor and controller are one object
    putText(kSubCategories, info.subCategories);
    putText(lumeno::kVendorName, info.vendor);
    putText(lumeno::kVersionText, info.version);
    putText(kSdkVersion, info.sdkVersion);
}

tresult Factory::getClassInfo(int32 index, PClassInfo* info)
{
    // Index 0 is the only valid one, matching countClasses.
    if (index != 0 || !info)
        return kInvalidArgument;
    putClass(classId_, *info);
    return kResultOk;
}

tresult Factory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (index != 0 || !info)
        return kInvalidArgument;
    putClassDetails(classId_, *info);
    return kResultOk;
}

tresult Factory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (index != 0 || !info)
        return kInvalidArgument;
    putClassDetails(classId_, *info);
    return kResultOk;
}

tresult Factory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!sameUid(cid, classId_))
        return kNoInterface;
    Plugin* plugin = new (std::nothrow) Plugin(edition_);
    if (!plugin)
        return kOutOfMemory;
    // The caller's reference comes from queryInterface; the creator's goes.
    const tresult found = plugin->queryInterface(iid, obj);
    // Plugin starts with one reference. If the interface is found the count goes 1, 2, then 1
    // here, which is the caller's. If not, it goes from 1 to 0, the object deletes itself and *obj
    // stays null.
    plugin->release();
    return found;
}

tresult Factory::setHostContext(FUnknown*) { return kResultOk; }

}  // namespace lumeno_vst3

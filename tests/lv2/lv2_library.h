// One edition's built LV2 library, opened as a host opens it: dlopen, then
// the descriptor from lv2_descriptor.
#pragma once

#include <dlfcn.h>

#include <lv2/core/lv2.h>

#include <string>

namespace lumeno_test {

class Lv2Library {
public:
    explicit Lv2Library(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            return;
        entry_ = reinterpret_cast<LV2_Descriptor_Function>(dlsym(handle_, "lv2_descriptor"));
        descriptor_ = entry_ ? entry_(0) : nullptr;
    }
    ~Lv2Library()
    {
        if (handle_)
            dlclose(handle_);
    }
    Lv2Library(const Lv2Library&) = delete;
    Lv2Library& operator=(const Lv2Library&) = delete;

    LV2_Descriptor_Function entry() const { return entry_; }
    // Null when the library did not load or has no plug-in 0.
    const LV2_Descriptor* descriptor() const { return descriptor_; }

private:
    void* handle_;
    LV2_Descriptor_Function entry_ = nullptr;
    const LV2_Descriptor* descriptor_ = nullptr;
};

// The built library of edition 1, 2 or 3.
inline std::string lv2LibraryPath(int edition)
{
    const char* paths[] = {LUMENO_LV2_EDITION1_LIBRARY, LUMENO_LV2_EDITION2_LIBRARY, LUMENO_LV2_EDITION3_LIBRARY};
    return paths[edition - 1];
}

}  // namespace lumeno_test

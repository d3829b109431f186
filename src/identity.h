// What every edition in every format tells the host about itself.
#pragma once

namespace lumeno {

constexpr const char* kProductName = "Lumeno";
constexpr const char* kVendorName = "Quorrel";
constexpr int kVendorVersion = 1000;
// The identifier VST2 hosts know the plug-in by; saved projects refer to it.
constexpr int kUniqueId = 5329484;

}  // namespace lumeno

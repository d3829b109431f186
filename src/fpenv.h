// The floating-point environment a plug-in computes in, whatever the host set.
//
// Hosts may call in with flush-to-zero or denormals-are-zero, another rounding
// mode, or (on x86) a lowered x87 precision, which changes what the maths
// library's sin, cos and pow return. Every entry that computes runs inside a
// ScopedPluginFpEnv: IEEE round-to-nearest with subnormals kept, x87 at its
// power-on precision, and the host's own state put back on return.
#pragma once

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#include <xmmintrin.h>
#define LUMENO_FPENV_X86 1
#else
#include <cfenv>
#endif

class ScopedPluginFpEnv {
public:
#if defined(LUMENO_FPENV_X86)
    // MXCSR: every exception masked, round to nearest, no FTZ, no DAZ.
    static constexpr unsigned kPluginMxcsr = 0x1F80;
    // x87: every exception masked, round to nearest, 64-bit precision.
    static constexpr unsigned short kPluginX87Control = 0x037F;

    ScopedPluginFpEnv()
    {
        hostMxcsr_ = _mm_getcsr();
        __asm__ volatile("fnstcw %0" : "=m"(hostX87Control_));
        if ((hostMxcsr_ & kControlBits) != kPluginMxcsr)
            _mm_setcsr(kPluginMxcsr | (hostMxcsr_ & kStatusBits));
        if (hostX87Control_ != kPluginX87Control)
            __asm__ volatile("fldcw %0" : : "m"(kPluginX87Control));
    }
    ~ScopedPluginFpEnv()
    {
        // The host gets its control bits back along with whatever exceptions
        // were raised before and during the call.
        _mm_setcsr((hostMxcsr_ & kControlBits) | (_mm_getcsr() & kStatusBits));
        __asm__ volatile("fldcw %0" : : "m"(hostX87Control_));
    }

private:
    static constexpr unsigned kStatusBits = 0x003F;
    static constexpr unsigned kControlBits = ~kStatusBits;
    unsigned hostMxcsr_;
    unsigned short hostX87Control_;
#else
    ScopedPluginFpEnv()
    {
        std::fegetenv(&hostEnv_);
        std::fesetenv(FE_DFL_ENV);
    }
    ~ScopedPluginFpEnv() { std::fesetenv(&hostEnv_); }

private:
    std::fenv_t hostEnv_;
#endif

public:
    ScopedPluginFpEnv(const ScopedPluginFpEnv&) = delete;
    ScopedPluginFpEnv& operator=(const ScopedPluginFpEnv&) = delete;
};

// The environment of the processing calls (a block of audio, its designs
// included). For now the same as every other entry.
using ScopedProcessingFpEnv = ScopedPluginFpEnv;

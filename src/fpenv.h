// The floating-point environment a plug-in computes in, whatever the host set.
//
// Hosts may call in with flush-to-zero or denormals-are-zero, another rounding
// mode, or (on x86) a lowered x87 precision, which changes what the maths
// library's sin, cos and pow return. Every engine call that computes opens
// one of two guards itself (engine.h), and the caller's own state is put back
// on return; a format layer needs one of its own only around arithmetic of
// its own:
//
// - ScopedPluginFpEnv, for parameter, text and state calls: IEEE
//   round-to-nearest with subnormals kept, so that a control set to a
//   subnormal value shows the text it always did.
// - ScopedProcessingFpEnv, for a block of audio (its designs included): the
//   same, except that subnormal results are flushed to zero and subnormal
//   operands read as zero. The low-band sections' poles sit so close to
//   z = 1 that a decaying tail would otherwise stick in the subnormal range
//   for ever, a constant non-zero output that costs microcode assists on many
//   CPUs. Only values below the float normal range are affected: the double
//   arithmetic of a block never comes near the double subnormal range.
//
// x87 keeps its power-on precision in both (the designs' maths library is x87
// code on 32-bit x86 and on Windows); x87 has no flush mode.
//
// On AArch64 the guards set FPCR the same way: round to nearest, no traps,
// NaNs propagated, and FZ (flush-to-zero, inputs and results) inside
// processing calls. FZ judges a result tiny before rounding, x86's FTZ after,
// so the processing's roundings to float go through roundToFloat
// (float_rounding.h), which gives the x86 result in the one case where the
// two differ.
//
// On x86 a guard that finds its state already set writes nothing: a guard
// opened inside another of the same kind, or for a host already in that
// state, costs two reads.
#pragma once

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#include <xmmintrin.h>
#define LUMENO_FPENV_X86 1
#elif defined(__aarch64__)
#include <cstdint>
#define LUMENO_FPENV_AARCH64 1
#else
#include <cfenv>
#endif

namespace lumeno_fpenv {

#if defined(LUMENO_FPENV_X86)

// MXCSR: every exception masked, round to nearest; FTZ is 0x8000, DAZ 0x0040.
constexpr unsigned kIeeeMxcsr = 0x1F80;
constexpr unsigned kFlushingMxcsr = 0x1F80 | 0x8000 | 0x0040;
// x87: every exception masked, round to nearest, 64-bit precision.
constexpr unsigned short kX87Control = 0x037F;

// Sets MXCSR's control bits to kMxcsr and the x87 control word to
// kX87Control for its lifetime, writing only what differs: a host already in
// the plug-in's state pays for two reads.
template <unsigned kMxcsr>
class Guard {
public:
    Guard()
    {
        hostMxcsr_ = _mm_getcsr();
        __asm__ volatile("fnstcw %0" : "=m"(hostX87Control_));
        mxcsrSet_ = (hostMxcsr_ & kControlBits) != kMxcsr;
        x87Set_ = hostX87Control_ != kX87Control;
        if (mxcsrSet_)
            _mm_setcsr(kMxcsr | (hostMxcsr_ & kStatusBits));
        if (x87Set_)
            __asm__ volatile("fldcw %0" : : "m"(kX87Control));
    }
    ~Guard()
    {
        // The host gets its control bits back along with whatever exceptions
        // were raised before and during the call.
        if (mxcsrSet_)
            _mm_setcsr((hostMxcsr_ & kControlBits) | (_mm_getcsr() & kStatusBits));
        if (x87Set_)
            __asm__ volatile("fldcw %0" : : "m"(hostX87Control_));
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    static constexpr unsigned kStatusBits = 0x003F;
    static constexpr unsigned kControlBits = ~kStatusBits;
    unsigned hostMxcsr_;
    unsigned short hostX87Control_;
    bool mxcsrSet_;
    bool x87Set_;
};

using PluginGuard = Guard<kIeeeMxcsr>;
using ProcessingGuard = Guard<kFlushingMxcsr>;

#elif defined(LUMENO_FPENV_AARCH64)

// FPCR: every field 0 (round to nearest, every trap off, NaNs propagated, no
// alternative half-precision or floating-point behaviour), with FZ (bit 24)
// inside processing calls. The exception flags live in FPSR, which the
// guards leave alone: the host keeps what it had raised and sees what the
// call raised, as the x86 guard gives MXCSR's flags back.
constexpr std::uint64_t kIeeeFpcr = 0;
constexpr std::uint64_t kFlushingFpcr = std::uint64_t{1} << 24;

inline std::uint64_t readFpcr()
{
    std::uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
}

// Volatile, with a memory clobber: it stays in place, and no load or store
// moves across it.
inline void writeFpcr(std::uint64_t fpcr) { __asm__ volatile("msr fpcr, %0" : : "r"(fpcr) : "memory"); }

// Sets FPCR to kFpcr for its lifetime, writing it only when the host's
// differs (a write may wait for the floating-point work before it), and
// puts the host's back unchanged.
template <std::uint64_t kFpcr>
class Guard {
public:
    Guard() : hostFpcr_(readFpcr())
    {
        if (hostFpcr_ != kFpcr)
            writeFpcr(kFpcr);
    }
    ~Guard()
    {
        if (hostFpcr_ != kFpcr)
            writeFpcr(hostFpcr_);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    std::uint64_t hostFpcr_;
};

using PluginGuard = Guard<kIeeeFpcr>;
using ProcessingGuard = Guard<kFlushingFpcr>;

#else

// The default environment (round to nearest, no traps, subnormals kept),
// with the CPU's flush-to-zero bit set where kFlush asks and the CPU has
// one: FZ in 32-bit ARM's FPSCR, bit 24.
template <bool kFlush>
class Guard {
public:
    Guard()
    {
        std::fegetenv(&hostEnv_);
        std::fesetenv(FE_DFL_ENV);
        if (kFlush)
            setFlushToZero();
    }
    ~Guard() { std::fesetenv(&hostEnv_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    static void setFlushToZero()
    {
#if defined(__arm__) && defined(__ARM_FP)
        unsigned fpscr;
        __asm__ volatile("vmrs %0, fpscr" : "=r"(fpscr));
        __asm__ volatile("vmsr fpscr, %0" : : "r"(fpscr | (1u << 24)));
#endif
    }
    std::fenv_t hostEnv_;
};

using PluginGuard = Guard<false>;
using ProcessingGuard = Guard<true>;

#endif

// Has value computed before whatever follows: the guards' writes order
// memory only, and the compiler may move arithmetic on registers (a float
// widened for a return value) past the one that puts the host's state back.
template <class T>
inline void settle(T& value)
{
    __asm__ volatile("" : "+m"(value));
}

}  // namespace lumeno_fpenv

// Parameter, text and state calls.
class ScopedPluginFpEnv : lumeno_fpenv::PluginGuard {};

// A block of audio, its designs included.
class ScopedProcessingFpEnv : lumeno_fpenv::ProcessingGuard {};

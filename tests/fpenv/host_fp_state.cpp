/*
 * Reads and writes the floating-point control and status registers and judges whether a called
 * module handed them back as it got them. The architecture chooses one of two sets of definitions
 * with the same functions over different registers, and the Host methods at the end are written
 * once on top of both. Host::call sets the host's state and runs the call; on the way out
 * checkAndRestore reads the registers, puts the default state in and only then compares. The first
 * difference is kept as text until take() collects it.
 */
#include "host_fp_state.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <cstdio>

namespace lumeno_fpenv_test {
namespace {

#if defined(__i386__) || defined(__x86_64__)

// The six sticky exception flags, bits 0 to 5. Ordinary arithmetic raises them, so they are masked
// out where only the controls are compared.
constexpr unsigned kMxcsrStatusBits = 0x003F;
constexpr unsigned kMxcsrInexactFlag = 0x0020;

// The control bits as the host set them, and every flag it had raised.
bool givesBack(const FpState& back, const FpState& host)
{
    // Flags may be added but not lost. For a host with 0x1FA0, handing back 0x1FA1 passes, while
    // 0x1F80 fails the second test: its flags ANDed with the host's give 0, not 0x20.
    return (back.mxcsr & ~kMxcsrStatusBits) == (host.mxcsr & ~kMxcsrStatusBits) &&
           (back.mxcsr & host.mxcsr & kMxcsrStatusBits) == (host.mxcsr & kMxcsrStatusBits) &&
           back.x87Control == host.x87Control;
}

#else

constexpr std::uint64_t kFz = std::uint64_t{1} << 24;
constexpr std::uint64_t kDn = std::uint64_t{1} << 25;
// RMode, bits 22-23.
constexpr std::uint64_t kRoundUp = std::uint64_t{1} << 22;
constexpr std::uint64_t kRoundDown = std::uint64_t{2} << 22;
constexpr std::uint64_t kRoundTowardZero = std::uint64_t{3} << 22;
// FPSR's IXC.
constexpr std::uint64_t kInexactFlag = 0x10;

bool givesBack(const FpState& back, const FpState& host)
{
    // FPCR holds no flags, so it must match whole; FPSR may gain bits but must keep those the host
    // had.
    return back.fpcr == host.fpcr && (back.fpsr & host.fpsr) == host.fpsr;
}

#endif

}  // namespace

#if defined(__i386__) || defined(__x86_64__)

// MXCSR: FTZ 0x8000, DAZ 0x0040, rounding in bits 13-14. x87: precision in
// bits 8-9 (00 24-bit, 10 53-bit, 11 64-bit), rounding in bits 10-11.
const HostState kHostileStates[6] = {
    {"FlushToZeroDenormalsAreZero", kFlushingState},
    {"RoundTowardZero", {0x1F80 | 0x6000, 0x037F | 0x0C00}},
    {"RoundDown", {0x1F80 | 0x2000, 0x037F | 0x0400}},
    {"X87Precision24", {0x1F80, 0x007F}},
    {"X87Precision53", {0x1F80, 0x027F}},
    {"AllAtOnce", {0x1F80 | 0x8000 | 0x0040 | 0x6000, 0x007F | 0x0C00}},
};

FpState readFpState()
{
    FpState state{};
    state.mxcsr = _mm_getcsr();
    __asm__ volatile("fnstcw %0" : "=m"(state.x87Control) : : "memory");
    return state;
}

// The memory clobbers keep the compiler from moving loads and stores across
// the switch.
void writeFpState(const FpState& state)
{
    __asm__ volatile("" : : : "memory");
    _mm_setcsr(state.mxcsr);
    __asm__ volatile("fldcw %0" : : "m"(state.x87Control) : "memory");
}

bool isDefaultState(const FpState& state)
{
    // Only MXCSR needs the mask: the x87 control word has no flags in it, and the default MXCSR
    // has none raised.
    return (state.mxcsr & ~kMxcsrStatusBits) == kDefaultState.mxcsr && state.x87Control == kDefaultState.x87Control;
}

FpState withInexactRaised(FpState state)
{
    state.mxcsr |= kMxcsrInexactFlag;
    return state;
}

std::string describe(const FpState& state)
{
    char text[48];
    std::snprintf(text, sizeof text, "MXCSR 0x%04X, x87 control 0x%04X", state.mxcsr, state.x87Control);
    return text;
}

#else

const HostState kHostileStates[6] = {
    {"FlushToZero", kFlushingState}, {"RoundTowardZero", {kRoundTowardZero, 0}},
    {"RoundDown", {kRoundDown, 0}},  {"RoundUp", {kRoundUp, 0}},
    {"DefaultNaN", {kDn, 0}},        {"AllAtOnce", {kFz | kDn | kRoundTowardZero, 0}},
};

FpState readFpState()
{
    FpState state{};
    __asm__ volatile("mrs %0, fpcr" : "=r"(state.fpcr) : : "memory");
    __asm__ volatile("mrs %0, fpsr" : "=r"(state.fpsr) : : "memory");
    return state;
}

void writeFpState(const FpState& state)
{
    __asm__ volatile("msr fpcr, %0" : : "r"(state.fpcr) : "memory");
    __asm__ volatile("msr fpsr, %0" : : "r"(state.fpsr) : "memory");
}

bool isDefaultState(const FpState& state) { return state.fpcr == kDefaultState.fpcr; }

FpState withInexactRaised(FpState state)
{
    state.fpsr |= kInexactFlag;
    return state;
}

std::string describe(const FpState& state)
{
    char text[48];
    std::snprintf(text, sizeof text, "FPCR 0x%08llX, FPSR 0x%08llX", static_cast<unsigned long long>(state.fpcr),
                  static_cast<unsigned long long>(state.fpsr));
    return text;
}

#endif

void Host::checkAndRestore()
{
    // The registers are read before anything else can raise a flag, and the default state is back
    // before the comparison and the string work run.
    const FpState back = readFpState();
    writeFpState(kDefaultState);
    ++calls_;
    // A later mismatch does not replace an uncollected one, as the first is nearest the cause.
    if (!givesBack(back, state_) && mismatch_.empty())
        mismatch_ = "call " + std::to_string(calls_) + " handed back " + describe(back);
}

std::string Host::take()
{
    std::string mismatch;
    // The swap leaves mismatch_ empty, so the next difference can be recorded; calls_ is not reset
    // and numbers calls over the Host's whole life.
    mismatch.swap(mismatch_);
    return mismatch;
}

}  // namespace lumeno_fpenv_test

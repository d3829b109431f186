#include "host_fp_state.h"

#include <xmmintrin.h>

#include <cstdio>

namespace lumeno_fpenv_test {
namespace {

constexpr unsigned kMxcsrStatusBits = 0x003F;

std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace

// MXCSR: FTZ 0x8000, DAZ 0x0040, rounding in bits 13-14. x87: precision in
// bits 8-9 (00 24-bit, 10 53-bit, 11 64-bit), rounding in bits 10-11.
const HostState kHostileStates[6] = {
    {"FlushToZeroDenormalsAreZero", {0x1F80 | 0x8000 | 0x0040, 0x037F}},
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

void Host::checkAndRestore()
{
    const FpState back = readFpState();
    writeFpState(kDefaultState);
    ++calls_;
    const bool same = (back.mxcsr & ~kMxcsrStatusBits) == (state_.mxcsr & ~kMxcsrStatusBits) &&
                      (back.mxcsr & state_.mxcsr & kMxcsrStatusBits) == (state_.mxcsr & kMxcsrStatusBits) &&
                      back.x87Control == state_.x87Control;
    if (!same && mismatch_.empty())
        mismatch_ = "call " + std::to_string(calls_) + " handed back MXCSR " + hex(back.mxcsr) + ", x87 control " +
                    hex(back.x87Control);
}

std::string Host::take()
{
    std::string mismatch;
    mismatch.swap(mismatch_);
    return mismatch;
}

}  // namespace lumeno_fpenv_test

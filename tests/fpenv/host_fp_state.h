// A host's floating-point state (on x86 MXCSR and the x87 control word, on
// AArch64 FPCR and FPSR), the hostile states hosts run with, and the calls
// into a module made in such a state, each checked for what it hands back.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace lumeno_fpenv_test {

#if defined(__i386__) || defined(__x86_64__)

struct FpState {
    unsigned mxcsr;
    unsigned short x87Control;
};

// MXCSR: exceptions masked, round to nearest, no flushing (0x1F80). x87:
// exceptions masked, round to nearest, 64-bit precision (0x037F).
constexpr FpState kDefaultState = {0x1F80, 0x037F};
// MXCSR's FTZ (0x8000) and DAZ (0x0040).
constexpr FpState kFlushingState = {0x1F80 | 0x8000 | 0x0040, 0x037F};

#elif defined(__aarch64__)

// FPCR holds the controls, FPSR the cumulative exception flags.
struct FpState {
    std::uint64_t fpcr;
    std::uint64_t fpsr;
};

// Round to nearest, no flushing, NaNs propagated, no flags raised.
constexpr FpState kDefaultState = {0, 0};
// FPCR's FZ (bit 24).
constexpr FpState kFlushingState = {std::uint64_t{1} << 24, 0};

#else
#error "the host states are x86 and AArch64 states"
#endif

FpState readFpState();
void writeFpState(const FpState& state);

// The state's controls are the default ones (flags may be raised).
bool isDefaultState(const FpState& state);
// The state with the inexact flag raised, as a host may have it.
FpState withInexactRaised(FpState state);
std::string describe(const FpState& state);

// A state hosts have been seen to run with, or could.
struct HostState {
    const char* name;
    FpState state;
};

// Flushing, directed rounding, and all at once; on x86 lowered x87
// precision (53-bit is what MSVC-built programs start with; on Windows the
// maths library is x87 code on both targets), on AArch64 default NaNs.
extern const HostState kHostileStates[6];

// How gtest prints a state parameter.
inline void PrintTo(const HostState& s, std::ostream* os) { *os << s.name; }

// Every call into a module runs through call(): the host's state is set
// before it, and after it the state the module handed back is checked and
// the test's own (default) state restored. The control bits must come back
// as the host set them, and a flag the host had raised must stay raised.
class Host {
public:
    explicit Host(FpState state) : state_(state) {}

    template <class Call>
    auto call(Call&& f)
    {
        writeFpState(state_);
        struct Restore {
            Host& host;
            ~Restore() { host.checkAndRestore(); }
        } restore{*this};
        return f();
    }

    // The first call since the last take() that handed back another state,
    // or "".
    std::string take();

private:
    void checkAndRestore();

    FpState state_;
    int calls_ = 0;
    std::string mismatch_;
};

}  // namespace lumeno_fpenv_test

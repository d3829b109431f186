// A host's floating-point state on x86 (MXCSR and the x87 control word),
// the hostile states hosts run with, and the calls into a module made in
// such a state, each checked for what it hands back.
#pragma once

#include <ostream>
#include <string>

namespace lumeno_fpenv_test {

struct FpState {
    unsigned mxcsr;
    unsigned short x87Control;
};

FpState readFpState();
void writeFpState(const FpState& state);

// MXCSR: exceptions masked, round to nearest, no flushing (0x1F80). x87:
// exceptions masked, round to nearest, 64-bit precision (0x037F).
constexpr FpState kDefaultState = {0x1F80, 0x037F};

// A state hosts have been seen to run with, or could.
struct HostState {
    const char* name;
    FpState state;
};

// Flushing, directed rounding, lowered x87 precision (53-bit is what
// MSVC-built programs start with; on Windows the maths library is x87 code
// on both targets), and all at once.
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

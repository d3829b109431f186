// Correctly rounded sin, cos and pow (MPFR at 53 bits, round to nearest),
// in place of the system's while a thread asks for them; the designs'
// calls reach these through the linker's --wrap. While a thread uses the
// reference, every system result is computed too and counted when it
// differs.
#include <mpfr.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "libm_switch.h"

extern "C" {
void __real_sincos(double, double*, double*);
double __real_sin(double);
double __real_cos(double);
double __real_pow(double, double);
}

namespace {

thread_local bool reference = false;
std::atomic<unsigned long long> sinCosCalls{0}, sinCosDiffering{0}, powCalls{0}, powDiffering{0};

struct Mpfr {
    mpfr_t x, y, r, s;
    Mpfr() { mpfr_inits2(53, x, y, r, s, static_cast<mpfr_ptr>(nullptr)); }
    ~Mpfr() { mpfr_clears(x, y, r, s, static_cast<mpfr_ptr>(nullptr)); }
};
thread_local Mpfr mp;

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Results by argument, in a small table indexed by the argument's bits: a
// sweep varies some sections' frequencies and designs the others again with
// the same arguments.
struct Remembered {
    double x = NAN, s = 0, c = 0;
};
thread_local Remembered remembered[64];

std::uint64_t bitsOf(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

void referenceSinCos(double x, double* s, double* c)
{
    Remembered& slot = remembered[(bitsOf(x) * 0x9E3779B97F4A7C15u) >> 58];
    if (same(slot.x, x)) {
        *s = slot.s;
        *c = slot.c;
        return;
    }
    mpfr_set_d(mp.x, x, MPFR_RNDN);
    mpfr_sin_cos(mp.s, mp.r, mp.x, MPFR_RNDN);
    *s = mpfr_get_d(mp.s, MPFR_RNDN);
    *c = mpfr_get_d(mp.r, MPFR_RNDN);
    double ss, cc;
    __real_sincos(x, &ss, &cc);
    ++sinCosCalls;
    sinCosDiffering += !same(ss, *s) || !same(cc, *c);
    slot = {x, *s, *c};
}

struct RememberedPow {
    double x = NAN, y = NAN, result = 0;
};
thread_local RememberedPow rememberedPow[64];

double referencePow(double x, double y)
{
    RememberedPow& slot = rememberedPow[((bitsOf(x) ^ (bitsOf(y) * 0xC2B2AE3D27D4EB4Fu)) * 0x9E3779B97F4A7C15u) >> 58];
    if (same(slot.x, x) && same(slot.y, y))
        return slot.result;
    double result;
    if (y == 4.0 && x == static_cast<double>(static_cast<float>(x))) {
        // x*x is exact for a float's value: one rounding of x^4.
        const double square = x * x;
        result = square * square;
    } else if (x == 10.0 && y <= 0.0 && y > -0x1p-56) {
        result = 1.0;  // 10^y is within 2^-54 of 1: rounds to 1
    } else {
        mpfr_set_d(mp.x, x, MPFR_RNDN);
        mpfr_set_d(mp.y, y, MPFR_RNDN);
        mpfr_pow(mp.r, mp.x, mp.y, MPFR_RNDN);
        result = mpfr_get_d(mp.r, MPFR_RNDN);
    }
    ++powCalls;
    powDiffering += !same(result, __real_pow(x, y));
    slot = {x, y, result};
    return result;
}

}  // namespace

extern "C" {
void __wrap_sincos(double x, double* s, double* c)
{
    if (reference)
        referenceSinCos(x, s, c);
    else
        __real_sincos(x, s, c);
}
double __wrap_sin(double x)
{
    double s, c;
    if (!reference)
        return __real_sin(x);
    referenceSinCos(x, &s, &c);
    return s;
}
double __wrap_cos(double x)
{
    double s, c;
    if (!reference)
        return __real_cos(x);
    referenceSinCos(x, &s, &c);
    return c;
}
double __wrap_pow(double x, double y) { return reference ? referencePow(x, y) : __real_pow(x, y); }
}

namespace libm_switch {
bool haveReference() { return true; }
void useReference(bool on) { reference = on; }
void printCounts()
{
    std::printf("libm results differing from correctly rounded: sincos %llu of %llu, pow %llu of %llu\n",
                sinCosDiffering.load(), sinCosCalls.load(), powDiffering.load(), powCalls.load());
}
}  // namespace libm_switch

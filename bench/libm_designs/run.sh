#!/usr/bin/env bash
# Runs libm_designs: on this machine against correctly rounded sin, cos and
# pow, with the CPU's FMA and without (glibc then picks its SSE2 variants),
# and, where the bullseye stage has left its Debian 11 root in
# build/bullseye/root, with that root's libm (glibc 2.31), built there by
# its gcc, both ways too. As root, for the chroot. Takes a quarter of an
# hour on 5 threads; prints what docs/behaviour.md quotes.
#   bench/libm_designs/run.sh [THREADS [SWEEP...]]
set -euo pipefail
cd "$(dirname "$0")/../.."
threads=${1:-5}
shift || true
sweeps=("$@")
out=build/libm_designs
mkdir -p "$out"
no_fma=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4
cxx=(-std=c++17 -O2 -Wall -Wextra -ffp-contract=off -pthread)
sources=(libm_designs.cpp chain_design.cpp editions.cpp test_signal.cpp)

g++ "${cxx[@]}" -Isrc -Ibench/libm_designs -Itests/support -o "$out/libm_designs_reference" \
    bench/libm_designs/libm_designs.cpp bench/libm_designs/reference_libm.cpp src/chain_design.cpp src/editions.cpp \
    tests/support/test_signal.cpp \
    -Wl,--wrap=sincos,--wrap=sin,--wrap=cos,--wrap=pow -lmpfr -lgmp
echo "== glibc $(ldd --version | head -n1 | awk '{print $NF}'), this CPU (FMA)"
"$out/libm_designs_reference" "$threads" "${sweeps[@]}"
echo "== glibc $(ldd --version | head -n1 | awk '{print $NF}'), without FMA"
GLIBC_TUNABLES=$no_fma "$out/libm_designs_reference" "$threads" "${sweeps[@]}"

root=build/bullseye/root
if [ -x "$root/usr/bin/g++" ]; then
    rm -rf "$root/libm_designs" && mkdir -p "$root/libm_designs"
    cp bench/libm_designs/libm_designs.cpp bench/libm_designs/libm_switch.h bench/libm_designs/system_libm.cpp \
        src/chain_design.cpp src/chain_design.h src/editions.cpp src/editions.h src/rbjfilter.h src/float_rounding.h \
        tests/support/test_signal.cpp tests/support/test_signal.h "$root/libm_designs/"
    chroot "$root" sh -c "cd /libm_designs && g++ ${cxx[*]} -o libm_designs ${sources[*]} system_libm.cpp"
    echo "== Debian 11 root: glibc $(chroot "$root" ldd --version | head -n1 | awk '{print $NF}'), this CPU (FMA)"
    chroot "$root" /libm_designs/libm_designs "$threads" "${sweeps[@]}"
    echo "== Debian 11 root, without FMA"
    chroot "$root" env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-FMA4_Usable /libm_designs/libm_designs "$threads" "${sweeps[@]}"
fi

# 64-bit ARM Linux: the suite cross-built by clang (the aarch64 preset) and
# run under qemu-aarch64 (this machine has no binfmt_misc entry, so the
# preset names qemu as the emulator); every format's AArch64 module against
# the x86-64 one, bit for bit, with the host's flush-to-zero on and off;
# the linux-aarch64 ZIP, the arm64 Debian packages and the aarch64 RPMs.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"

started=$SECONDS
need_build_tools
# clang and Debian's arm64 cross libraries, not gcc-aarch64-linux-gnu: that
# one cannot be installed beside gcc-multilib, which the 32-bit stage needs.
# lumeno-render links Debian's arm64 libsndfile (multiarch).
add_foreign_architecture arm64
need_packages clang libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross libgcc-12-dev-arm64-cross \
    binutils-aarch64-linux-gnu qemu-user libsndfile1-dev:arm64 help2man dpkg-dev lintian rpm rpmlint cpio
lumeno_log "aarch64: packages ready in $((SECONDS - started)) s"

# The whole suite: unit, VST2 module, golden, LV2 library, VST3 and CLAP
# host, renderer, thread and fuzz-corpus tests; the real-host tests are
# x86-64 programs.
built=$SECONDS
build_and_test_preset aarch64
lumeno_log "aarch64: built and tested in $((SECONDS - built)) s"
# No fused multiply-add in any module: clang contracts by default on AArch64,
# and a fused step rounds once where the x86 build rounds twice.
fused=$(find build/aarch64/plugins build/aarch64/lv2-bundles \( -name '*.so' -o -name '*.clap' \) -type f \
    -exec aarch64-linux-gnu-objdump -d {} + |
    grep -cE '\s(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)\s' || true)
[ "$fused" -eq 0 ] || { echo "aarch64: $fused fused multiply-adds in the modules" >&2; exit 1; }

# The same session through each format's module of both targets (VST2, VST3
# with 32-bit and 64-bit samples, LV2, CLAP; three editions each).
compared=$SECONDS
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(stage_jobs)" --target stream_render
work=$(mktemp -d /tmp/lumeno-aarch64.XXXXXX)
trap 'rm -rf "$work"' EXIT
for flush in off on; do
    mkdir -p "$work/x86_64-$flush" "$work/aarch64-$flush"
    build/ci/tests/crossarch/stream_render "$work/x86_64-$flush" "$flush" >/dev/null
    qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib \
        build/aarch64/tests/crossarch/stream_render "$work/aarch64-$flush" "$flush" >/dev/null
done
files=0
for reference in "$work"/x86_64-off/*.bits; do
    name=$(basename "$reference")
    for other in x86_64-on aarch64-off aarch64-on; do
        cmp "$reference" "$work/$other/$name" || { echo "aarch64: $other/$name differs from x86_64-off" >&2; exit 1; }
    done
    files=$((files + 1))
done
[ "$files" -eq 15 ] || { echo "aarch64: $files comparison files, 15 expected" >&2; exit 1; }
lumeno_log "aarch64: $files sessions the same bits on both targets, flush-to-zero on and off ($((SECONDS - compared)) s)"

# The release ZIP, and the Debian packages for arm64 (made and checked here;
# this machine cannot install them).
(cd build/aarch64 && cpack >/dev/null)
check_package_zip build/aarch64
rm -f build/aarch64/lumeno-*.deb
(cd build/aarch64 && cpack -G DEB >/dev/null)
for name in lumeno-plugins lumeno-render; do
    deb=$(ls build/aarch64/"${name}"_*_arm64.deb)
    [ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || { echo "$deb is not for arm64" >&2; exit 1; }
    # Every installed module is an AArch64 ELF file.
    mkdir -p "$work/$name"
    dpkg-deb -x "$deb" "$work/$name"
    while IFS= read -r module; do
        readelf -h "$module" | grep -q 'Machine: *AArch64' || { echo "$deb: $module is not AArch64 code" >&2; exit 1; }
    done < <(find "$work/$name" \( -name '*.so' -o -name '*.clap' -o -name lumeno-render \) -type f)
    lintian --fail-on error "$deb"
done
for file in $(grep '^edition' build/aarch64/package-contents.txt); do
    [ -f "$work/lumeno-plugins/usr/lib/vst/lumeno/$file" ] || { echo "lumeno-plugins lacks $file" >&2; exit 1; }
done

# The RPM packages for aarch64, from a tree whose install folders are under
# lib64 (made and checked here; this machine cannot install them).
build_rpm_tree build/aarch64 build/aarch64-rpm --toolchain cmake/toolchains/aarch64.cmake
rm -f build/aarch64-rpm/lumeno-*.rpm
(cd build/aarch64-rpm && cpack -G RPM >/dev/null)
for name in lumeno-plugins lumeno-render; do
    rpm=$(ls build/aarch64-rpm/"$name"-*.aarch64.rpm)
    [ "$(rpm -qp --queryformat '%{LICENSE} %{ARCH}' "$rpm")" = "MIT aarch64" ] || { echo "$rpm: not MIT, aarch64" >&2; exit 1; }
    rpmlint -r cmake/rpm/rpmlintrc "$rpm"
    mkdir -p "$work/rpm-$name"
    (cd "$work/rpm-$name" && rpm2cpio "$LUMENO_ROOT/$rpm" | cpio -idm --quiet)
    while IFS= read -r module; do
        readelf -h "$module" | grep -q 'Machine: *AArch64' || { echo "$rpm: $module is not AArch64 code" >&2; exit 1; }
    done < <(find "$work/rpm-$name" \( -name '*.so' -o -name '*.clap' -o -name lumeno-render \) -type f)
done
for file in $(grep '^edition' build/aarch64/package-contents.txt); do
    [ -f "$work/rpm-lumeno-plugins/usr/lib64/vst/lumeno/$file" ] || { echo "the aarch64 RPM lacks $file" >&2; exit 1; }
done
lumeno_log "aarch64: built, tested, compared and packaged in $((SECONDS - started)) s"

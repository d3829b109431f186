# The x86-64 plug-in modules on an older distribution: a Debian 11
# (bullseye, glibc 2.31) root made with debootstrap from the Debian mirror
# this machine uses, and kept in build/bullseye between runs. Inside it,
# every module of every format loads and renders every edition, at three
# rates and three settings, bit for bit as on this machine: VST2 and VST3
# through our own test hosts, built there by its gcc 10, LV2 through its
# lv2apply. As root: chroot and the mounts it needs, all undone on exit.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"

started=$SECONDS
need_build_tools
need_packages debootstrap lilv-utils
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(stage_jobs)" --target lumeno_plugins lumeno_vst3_plugins lumeno_lv2_bundles

fail() { echo "bullseye: $*" >&2; exit 1; }

cache=$LUMENO_ROOT/build/bullseye
root=$cache/root
root_packages="g++ lilv-utils"
work=$(mktemp -d /tmp/lumeno-bullseye.XXXXXX)

# Every mount below the root folders, deepest first (debootstrap mounts
# /proc and /sys itself, and a failed run may leave them).
unmount_below() {
    local path
    findmnt -rn -o TARGET | awk -v top="$cache/" 'index($0, top) == 1' | sort -r | while read -r path; do
        as_root umount -l "$path" || true
    done
}
trap 'unmount_below; rm -rf "$work"' EXIT

# The mirror of this machine's own Debian sources; deb.debian.org without one.
debian_mirror() {
    local uri
    uri=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
        grep -oE 'https?://[^ ]+/debian/?( |$)' | grep -v security | head -n1 | tr -d ' ' || true)
    echo "${uri:-http://deb.debian.org/debian}"
}

if [ "$(cat "$cache/root.packages" 2>/dev/null)" != "$root_packages" ]; then
    mirror=$(debian_mirror)
    lumeno_log "bullseye: making the Debian 11 root from $mirror"
    unmount_below
    rm -rf "$root" "$root.new" "$cache/root.packages"
    mkdir -p "$cache"
    # shellcheck disable=SC2086  # the package list is a word list
    as_root debootstrap --variant=minbase --include="${root_packages// /,}" bullseye "$root.new" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 30 "$work/debootstrap.log" >&2; fail "debootstrap failed"; }
    unmount_below
    mv "$root.new" "$root"
    echo "$root_packages" >"$cache/root.packages"
fi
# sed reads to the end: head would leave ldd (a shell script writing line by
# line) to die of SIGPIPE, which pipefail makes a failure.
glibc=$(chroot "$root" ldd --version | sed -n 1p)
lumeno_log "bullseye: root ready ($glibc; $(chroot "$root" g++ --version | sed -n 1p))"

# What runs in the root: the host sources and the built modules, copied in.
inside=$root/lumeno
rm -rf "$inside"
mkdir -p "$inside/src" "$inside/out" "$inside/signal"
cp host/vsthost.h host/vsthost.cpp vst2/aeffect.h vst3/vst3abi.h tests/vst3/vst3_host.h tests/vst3/vst3_host.cpp \
    tests/support/shared_library.h tests/support/shared_library.cpp \
    tests/modules/bullseye/render_cases.h tests/modules/bullseye/vst2_render.cpp tests/modules/bullseye/vst3_render.cpp \
    tests/modules/load_cycles.cpp "$inside/src/"
# load_cycles reads the LV2 descriptor's declaration: this machine's lv2-dev header.
mkdir -p "$inside/src/lv2/core"
cp /usr/include/lv2/core/lv2.h "$inside/src/lv2/core/"
cp -r build/ci/plugins "$inside/plugins"
cp -r build/ci/lv2-bundles "$inside/lv2"
as_root mount -t proc proc "$root/proc"

# The two test hosts, built by the same command here and in the root.
build_hosts() {
    local top=$1 cxx=(g++ -std=c++17 -O2 -Wall -Wextra -ffp-contract=off -I"$1/src")
    "${cxx[@]}" -o "$top/vst2_render" "$top/src/vst2_render.cpp" "$top/src/vsthost.cpp" -ldl
    "${cxx[@]}" -o "$top/vst3_render" "$top/src/vst3_render.cpp" "$top/src/vst3_host.cpp" "$top/src/shared_library.cpp" -ldl
    "${cxx[@]}" -o "$top/load_cycles" "$top/src/load_cycles.cpp" -ldl
}
in_root() { chroot "$root" env -i PATH=/usr/bin:/bin LC_ALL=C "$@"; }
export -f build_hosts
in_root bash -c "$(declare -f build_hosts); build_hosts /lumeno"
mkdir -p "$work/src" "$work/out"
cp -r "$inside"/src/. "$work/src/"
build_hosts "$work"
g++ -std=c++17 -O2 -Wall -Wextra -o "$work/wav_tool" tests/modules/bullseye/wav_tool.cpp

# Every module of every format loads, opens and unloads in the root, and
# leaves its heap as it found it.
cycled=0
while read -r format module; do
    in_root /lumeno/load_cycles "$format" "/lumeno/$module" 50 >/dev/null ||
        fail "$format $module: does not load, or leaks, in the root"
    cycled=$((cycled + 1))
done < <(cd "$inside" && {
    find plugins -path plugins/vst3 -prune -o -name '*.so' -print | sed 's/^/vst2 /'
    find plugins/vst3 -path '*/Contents/x86_64-linux/*.so' | sed 's/^/vst3 /'
    find lv2 -name '*.so' | sed 's/^/lv2 /'
    find . -name '*.clap' -type f | sed 's|^\./|clap |'
} | sort)

compared=0
same() {  # same LABEL FILE_HERE FILE_THERE
    cmp -s "$2" "$3" || fail "$1 renders other samples in the Debian 11 root than here"
    compared=$((compared + 1))
}

# VST2: every module in the edition folders.
while read -r module; do
    name=${module//\//_}
    in_root /lumeno/vst2_render "/lumeno/plugins/$module" "/lumeno/out/$name" || fail "VST2 $module: no render in the root"
    "$work/vst2_render" "build/ci/plugins/$module" "$work/out/$name"
    same "VST2 $module" "$work/out/$name" "$inside/out/$name"
done < <(cd build/ci/plugins && find . -path ./vst3 -prune -o -name '*.so' -print | sed 's|^\./||' | sort)

# VST3: every bundle.
while read -r bundle; do
    in_root /lumeno/vst3_render "/lumeno/plugins/vst3/$bundle" "/lumeno/out/$bundle" ||
        fail "VST3 $bundle: no render in the root"
    "$work/vst3_render" "build/ci/plugins/vst3/$bundle" "$work/out/$bundle"
    same "VST3 $bundle" "$work/out/$bundle" "$inside/out/$bundle"
done < <(cd build/ci/plugins/vst3 && ls -d *.vst3)

# LV2: every bundle, through each side's own lv2apply, each control set.
for rate in 44100 48000 96000; do
    "$work/wav_tool" write $rate "$inside/signal/in-$rate.wav"
done
for bundle in build/ci/lv2-bundles/*.lv2; do
    name=$(basename "$bundle" .lv2)
    uri=$(grep -oE '<urn:[^>]+>' "$bundle/manifest.ttl" | head -n1 | tr -d '<>')
    mapfile -t controls < <(grep -ohE 'lv2:symbol "[a-z_]+"' "$bundle/$name.ttl" | cut -d'"' -f2 |
        grep -vxE '(in|out)(_[lr])?')
    [ ${#controls[@]} -gt 0 ] || fail "$name: no controls found in its Turtle"
    for rate in 44100 48000 96000; do
        for setting in default 0.25 0.9; do
            args=()
            if [ $setting != default ]; then
                for control in "${controls[@]}"; do args+=(-c "$control" "$setting"); done
            fi
            out=$name-$rate-$setting.wav
            in_root env LV2_PATH=/lumeno/lv2 lv2apply -i "/lumeno/signal/in-$rate.wav" -o "/lumeno/out/$out" \
                "${args[@]}" "$uri" || fail "LV2 $name: lv2apply failed in the root"
            LV2_PATH=$PWD/build/ci/lv2-bundles lv2apply -i "$inside/signal/in-$rate.wav" -o "$work/out/$out" \
                "${args[@]}" "$uri"
            "$work/wav_tool" data "$inside/out/$out" "$work/there.raw"
            "$work/wav_tool" data "$work/out/$out" "$work/here.raw"
            same "LV2 $name at $rate Hz, controls $setting" "$work/here.raw" "$work/there.raw"
        done
    done
done

lumeno_log "bullseye: $cycled modules loaded 50 times, $compared renders in Debian 11 ($glibc) equal to this machine's, in $((SECONDS - started)) s"

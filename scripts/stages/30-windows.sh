# The plug-ins as 32-bit and 64-bit Windows DLLs (mingw-w64), the whole suite
# run against them under Wine, and the two Windows packages.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"

# wine32 belongs to Debian's i386 architecture. dpkg refuses to change the
# architecture list while another package operation holds its lock.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    deadline=$((SECONDS + 900))
    until as_root dpkg --add-architecture i386; do
        [ $SECONDS -lt $deadline ] || exit 1
        sleep 5
    done
    unset LUMENO_APT_UPDATED  # the package lists must be read again, with i386
fi
started=$SECONDS
need_packages g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386
lumeno_log "windows: packages ready in $((SECONDS - started)) s"

# The newest package in a build tree holds the three editions and the
# install text.
check_package() {
    local zip listing file
    zip=$(ls -t "$1"/lumeno-*.zip | head -n1)
    listing=$(cmake -E tar tf "$zip")
    for file in edition1/Lumeno.dll edition2/Lumeno.dll edition3/lumeno_ver2.dll INSTALL.txt; do
        grep -q "^lumeno-[^/]*/$file\$" <<<"$listing" || { echo "$zip lacks $file" >&2; return 1; }
    done
}

# The Wine prefix both presets' tests run in, made before the builds ask for
# their test lists.
started=$SECONDS
scripts/wine-run build/wine --init
lumeno_log "windows: Wine prefix ready in $((SECONDS - started)) s"
: >build/wine/wine-crashes.log

for preset in win32 win64; do
    started=$SECONDS
    build_and_test_preset "$preset"
    (cd "build/$preset" && cpack >/dev/null)
    check_package "build/$preset"
    lumeno_log "$preset: built, tested and packaged in $((SECONDS - started)) s"
done
if [ -s build/wine/wine-crashes.log ]; then
    lumeno_log "windows: Wine itself crashed $(wc -l <build/wine/wine-crashes.log) times; those runs were repeated (build/wine/wine-crashes.log)"
fi

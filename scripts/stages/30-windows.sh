# The plug-ins as 32-bit and 64-bit Windows DLLs (mingw-w64), the whole suite
# run against them under Wine, and the two Windows packages.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"

# wine32 belongs to Debian's i386 architecture.
add_foreign_architecture i386
started=$SECONDS
need_packages g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386
lumeno_log "windows: packages ready in $((SECONDS - started)) s"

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
    check_package_zip "build/$preset"
    lumeno_log "$preset: built, tested and packaged in $((SECONDS - started)) s"
done
if [ -s build/wine/wine-crashes.log ]; then
    lumeno_log "windows: Wine itself crashed $(wc -l <build/wine/wine-crashes.log) times; those runs were repeated (build/wine/wine-crashes.log)"
fi

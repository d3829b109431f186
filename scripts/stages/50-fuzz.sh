# Each edition's fuzz target for a bounded time (LUMENO_FUZZ_SECONDS, 60 by
# default), after a replay of the committed seeds. Any crash, sanitizer
# report, leak, hang or failed host check fails the stage; the input that
# caused it is left in build/fuzz/run/ for replaying.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_packages clang libclang-rt-14-dev

seconds=${LUMENO_FUZZ_SECONDS:-60}
case "$seconds" in
'' | *[!0-9]*) echo "LUMENO_FUZZ_SECONDS must be a whole number of seconds, not '$seconds'" >&2; exit 2 ;;
esac
parallel=$(stage_jobs 6)  # a shared machine gives the fuzzers at most six

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$parallel"
ctest --preset fuzz

run=build/fuzz/run
rm -rf "$run"
mkdir -p "$run"

# fuzz_target NAME: the program build/fuzz/tests/fuzz/fuzz_NAME with its
# committed seeds (corpus/ for the VST2 libraries, corpus-lv2/ for LV2,
# corpus-vst3/ for the VST3 bundles, corpus-clap/ for the CLAP files).
fuzz_target() {
    local name=$1 dir="$run/$1" seeds=tests/fuzz/corpus
    case "$name" in lv2_*) seeds=tests/fuzz/corpus-lv2 ;; vst3) seeds=tests/fuzz/corpus-vst3 ;; clap) seeds=tests/fuzz/corpus-clap ;; esac
    mkdir -p "$dir/corpus" "$dir/findings"
    # The working corpus starts from the seeds and grows in the build tree;
    # the committed corpus is only read.
    UBSAN_OPTIONS=print_stacktrace=1 \
        "build/fuzz/tests/fuzz/fuzz_$name" "$dir/corpus" "$seeds" \
        -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/findings/" >"$dir/log" 2>&1
}

targets="edition1 edition2 edition3 lv2_edition1 lv2_edition2 lv2_edition3 vst3 clap"

# At most as many targets at once as there are jobs.
for target in $targets; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    (
        status=0
        fuzz_target "$target" || status=$?
        echo "$status" >"$run/$target/status"
    ) &
done
wait

failed=0
for target in $targets; do
    dir="$run/$target"
    status=$(cat "$dir/status")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n1)
    findings=$(find "$dir/findings" -type f | wc -l)
    if [ "$status" -eq 0 ] && [ "$findings" -eq 0 ]; then
        echo "$target: ${runs:-?} executions in ${seconds}s, no findings"
    else
        failed=1
        echo "$target: FAILED (exit $status) after ${runs:-?} executions; log $dir/log" >&2
        find "$dir/findings" -type f -printf '  finding %p\n' >&2
        tail -n 60 "$dir/log" >&2
    fi
done
exit $failed

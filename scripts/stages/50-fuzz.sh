# Each fuzz target (one per VST2 edition, one for the VST3 bundles) for a
# bounded time (LUMENO_FUZZ_SECONDS, 60 by default), after a replay of the
# committed seeds. Any crash, sanitizer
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
parallel=$(lumeno_jobs)
[ "$parallel" -le 6 ] || parallel=6  # a shared machine gets at most six

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$parallel"
ctest --preset fuzz

run=build/fuzz/run
rm -rf "$run"
mkdir -p "$run"

# fuzz TARGET SEEDS: one fuzz target (fuzz_TARGET) from its committed seeds.
fuzz() {
    local target=$1 seeds=$2 dir="$run/$1"
    mkdir -p "$dir/corpus" "$dir/findings"
    # The working corpus starts from the seeds and grows in the build tree;
    # the committed corpus is only read.
    UBSAN_OPTIONS=print_stacktrace=1 \
        "build/fuzz/tests/fuzz/fuzz_$target" "$dir/corpus" "$seeds" \
        -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/findings/" >"$dir/log" 2>&1
}

# The VST2 editions, one target each, and the VST3 bundles, one target for all.
targets="edition1 edition2 edition3 vst3"
seeds_of() { case $1 in vst3) echo tests/fuzz/corpus-vst3 ;; *) echo tests/fuzz/corpus ;; esac; }

# At most as many targets at once as there are jobs.
for target in $targets; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    (
        status=0
        fuzz "$target" "$(seeds_of "$target")" || status=$?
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

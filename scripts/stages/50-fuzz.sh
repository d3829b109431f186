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
parallel=$(lumeno_jobs)
[ "$parallel" -le 6 ] || parallel=6  # a shared machine gets at most six

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$parallel"
ctest --preset fuzz

run=build/fuzz/run
rm -rf "$run"
mkdir -p "$run"

fuzz_edition() {
    local edition=$1 dir="$run/edition$1"
    mkdir -p "$dir/corpus" "$dir/findings"
    # The working corpus starts from the seeds and grows in the build tree;
    # the committed corpus is only read.
    UBSAN_OPTIONS=print_stacktrace=1 \
        "build/fuzz/tests/fuzz/fuzz_edition$edition" "$dir/corpus" tests/fuzz/corpus \
        -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/findings/" >"$dir/log" 2>&1
}

# At most as many targets at once as there are jobs.
for edition in 1 2 3; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    (
        status=0
        fuzz_edition "$edition" || status=$?
        echo "$status" >"$run/edition$edition/status"
    ) &
done
wait

failed=0
for edition in 1 2 3; do
    dir="$run/edition$edition"
    status=$(cat "$dir/status")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n1)
    findings=$(find "$dir/findings" -type f | wc -l)
    if [ "$status" -eq 0 ] && [ "$findings" -eq 0 ]; then
        echo "edition $edition: ${runs:-?} executions in ${seconds}s, no findings"
    else
        failed=1
        echo "edition $edition: FAILED (exit $status) after ${runs:-?} executions; log $dir/log" >&2
        find "$dir/findings" -type f -printf '  finding %p\n' >&2
        tail -n 60 "$dir/log" >&2
    fi
done
exit $failed

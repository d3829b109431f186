#!/bin/sh
# check-vst3-validator.sh VALIDATOR PATH_PREFIX BUNDLE... [-- RUNNER...]
#
# Steinberg's validator on every bundle, in extensive mode, once with a
# shared instance and once with a fresh instance per test (-l). RUNNER (say
# setarch i686, or Wine) starts the validator; PATH_PREFIX goes before each
# bundle's path (Z: under Wine). A run fails on a non-zero exit, on any
# failed test, on the notice that an output's silence flag is wrong, and on
# 64-bit tests that ran nothing ("not supported"). Each run's output is kept
# beside the test (validator-<bundle>[-l].txt) and shown when it fails.
set -u
validator=$1
prefix=$2
shift 2
bundles=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    bundles="$bundles $1"
    shift
done
[ $# -gt 0 ] && shift
if [ ! -e "$validator" ]; then
    echo "no validator at $validator (the shared tools beside the repository)"
    exit 1
fi

failed=0
for bundle in $bundles; do
    for mode in "" -l; do
        log=validator-$(basename "$bundle" .vst3)$mode.txt
        "$@" "$validator" -e $mode "$prefix$bundle" >"$log" 2>&1
        status=$?
        problems=
        [ $status -eq 0 ] || problems="$problems; exit status $status"
        grep -q "Result: [1-9][0-9]* tests passed, 0 tests failed" "$log" || problems="$problems; failed tests"
        grep -q "wrong silent flag" "$log" && problems="$problems; wrong silence flags"
        grep -q "64bit Audio Processing not supported" "$log" && problems="$problems; 64-bit tests skipped"
        if [ -n "$problems" ]; then
            echo "$bundle -e${mode:+ $mode}:${problems#;}"
            grep -B2 -A2 "Failed\]\|ERROR\|wrong silent flag\|not supported\." "$log" | grep -v SpeakerArrangement | head -40
            failed=1
        else
            echo "$bundle -e${mode:+ $mode}: $(grep "Result:" "$log" | tail -n 1)"
        fi
    done
done
exit $failed

#!/usr/bin/env bash
# check-lv2-exports.sh LIBRARY...: each library exports lv2_descriptor and
# nothing else.
set -u
status=0
for lib in "$@"; do
    names=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
    if [ "$names" != "lv2_descriptor " ]; then
        echo "FAIL $lib exports: $names"
        status=1
    else
        echo "ok   $lib: lv2_descriptor only"
    fi
done
exit $status

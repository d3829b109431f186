#!/usr/bin/env bash
# check-exports.sh LIBRARY...: each library exports exactly VSTPluginMain and
# main, both at one address.
set -u
status=0
for lib in "$@"; do
    symbols=$(nm -D --defined-only "$lib" | awk '{print $3 " " $1}' | sort)
    names=$(echo "$symbols" | awk '{print $1}' | tr '\n' ' ')
    addresses=$(echo "$symbols" | awk '{print $2}' | sort -u | wc -l)
    if [ "$names" != "VSTPluginMain main " ] || [ "$addresses" -ne 1 ]; then
        echo "FAIL $lib exports: $(echo "$symbols" | tr '\n' ';')"
        status=1
    else
        echo "ok   $lib: VSTPluginMain and main at one address"
    fi
done
exit $status

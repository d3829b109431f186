#!/usr/bin/env bash
# check-module-deps.sh OBJDUMP MODULE...: each module needs libc and libm
# alone, and no symbol version newer than GLIBC_2.17, so that it loads on
# every glibc from 2.17 on.
set -u
objdump=$1
shift
newest_allowed=2.17
status=0
for module in "$@"; do
    libraries=$("$objdump" -p "$module" | awk '$1 == "NEEDED" {print $2}' | sort | tr '\n' ' ')
    versions=$("$objdump" -T "$module" | awk '$2 != "l" && /\*UND\*/ {print $(NF-1)}' | tr -d '()' | sort -u)
    glibc=$(grep '^GLIBC_[0-9.]*$' <<<"$versions" | sed 's/^GLIBC_//' | sort -V | tail -n1)
    others=$(grep -v -e '^GLIBC_[0-9.]*$' -e '^Base$' -e '^$' <<<"$versions" | tr '\n' ' ')
    fault=
    for library in $libraries; do
        case $library in libc.so.6 | libm.so.6) ;; *) fault+="links $library; " ;; esac
    done
    [ -n "$others" ] && fault+="needs symbol versions $others; "
    if [ -n "$glibc" ] && [ "$(printf '%s\n' "$glibc" "$newest_allowed" | sort -V | tail -n1)" != "$newest_allowed" ]; then
        fault+="needs GLIBC_$glibc: $("$objdump" -T "$module" | grep -F "GLIBC_$glibc)" | awk '{print $NF}' | tr '\n' ' ')"
    fi
    if [ -n "$fault" ]; then
        echo "FAIL $module: $fault"
        status=1
    else
        echo "ok   $module: links ${libraries% }, newest symbol GLIBC_${glibc:-none}"
    fi
done
exit $status

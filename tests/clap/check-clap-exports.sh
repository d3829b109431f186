#!/usr/bin/env bash
# check-clap-exports.sh elf NM - MODULE...
# check-clap-exports.sh pe OBJDUMP FORMAT MODULE...
#
# Each module is a file NAME.clap whose one export is the data object
# clap_entry, the only name a CLAP host looks up. On Linux: one defined
# dynamic symbol, an initialised data object. On Windows: a FORMAT image
# (pei-i386, pei-x86-64) exporting clap_entry undecorated, importing only
# Windows system DLLs, with no time stamp and the fixed image base, so that
# a rebuild gives the same bytes.
set -u
kind=$1 tool=$2 format=$3
shift 3
status=0
fail() { echo "FAIL $module: $*"; status=1; }

system_dll='^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|api-ms-win-[a-z0-9-]+)\.dll$'
for module in "$@"; do
    bad=$status
    case $module in *.clap) ;; *) fail "not named .clap" ;; esac
    if [ "$kind" = elf ]; then
        symbols=$("$tool" -D --defined-only "$module" | awk '{print $2 " " $3}' | tr '\n' ' ')
        # D or d: initialised data; R: read-only data. Either is an object.
        case $symbols in
        "D clap_entry " | "R clap_entry ") ;;
        *) fail "exports [$symbols], want only the object clap_entry" ;;
        esac
        ok="exports $symbols"
    else
        headers=$("$tool" -p "$module" 2>&1) || { fail "$headers"; continue; }
        grep -q "file format $format\$" <<<"$headers" || fail "not a $format image"
        names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | awk '/^\t\[/ {print $NF}' | tr '\n' ' ')
        [ "$names" = "clap_entry " ] || fail "exports [$names], want [clap_entry ]"
        imports=$(awk '/^\tDLL Name:/ {print $3}' <<<"$headers")
        foreign=$(grep -Eiv "$system_dll" <<<"$imports")
        if [ -z "$imports" ] || [ -n "$foreign" ]; then
            fail "imports from $(tr '\n' ' ' <<<"${foreign:-nothing}")"
        fi
        stamp=$(awk -F'\t+' '/^Time\/Date/ {print $2; exit}' <<<"$headers")
        base=$(awk '/^ImageBase/ {print $2}' <<<"$headers")
        case $format in pei-i386) image_base=10000000 ;; *) image_base=0000000180000000 ;; esac
        if [ "$stamp" != "Thu Jan  1 00:00:00 1970" ] || [ "$base" != "$image_base" ]; then
            fail "time stamp '$stamp', image base $base (want none and $image_base)"
        fi
        ok="exports $names; imports $(tr '\n' ' ' <<<"$imports")"
    fi
    [ "$status" = "$bad" ] && echo "ok   $module: $ok"
done
exit $status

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

. "$(dirname "$0")/../support/check-pe-module.sh"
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
        check_pe_module "$tool" "$format" "clap_entry" "$module" || continue
        ok=$pe_ok
    fi
    [ "$status" = "$bad" ] && echo "ok   $module: $ok"
done
exit $status

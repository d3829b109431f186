#!/usr/bin/env bash
# check-pe-exports.sh OBJDUMP FORMAT DLL...: each Windows DLL is a FORMAT
# image (pei-i386 or pei-x86-64) that exports exactly VSTPluginMain and main,
# both at one address, imports only from Windows system DLLs (the C++
# runtime, libgcc and winpthread are linked in), and carries no link time
# stamp and the fixed image base, so that rebuilding it gives the same bytes.
# OBJDUMP is the mingw-w64 binutils' objdump for that format.
set -u
objdump=$1
format=$2
shift 2
case $format in
pei-i386 | pei-x86-64) ;;
*) echo "unknown format $format" >&2; exit 2 ;;
esac

status=0
fail() { echo "FAIL $lib: $*"; status=1; }

. "$(dirname "$0")/../support/check-pe-module.sh"
for lib in "$@"; do
    bad=$status
    check_pe_module "$objdump" "$format" "VSTPluginMain main" "$lib" || continue

    # The address table gives the exports' RVAs: two entries, one address.
    addresses=$(sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' <<<"$pe_headers" | awk '/Export RVA/ {print $(NF-2)}')
    if [ "$(sort -u <<<"$addresses" | grep -c .)" -ne 1 ] || [ "$(grep -c . <<<"$addresses")" -ne 2 ]; then
        fail "exports at addresses [$(tr '\n' ' ' <<<"$addresses")]"
    fi

    if [ "$status" = "$bad" ]; then
        echo "ok   $lib: VSTPluginMain and main at one address; imports $pe_imports"
    fi
done
exit $status

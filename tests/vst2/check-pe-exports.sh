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

# The DLLs every Windows installation has; plus the universal C runtime's
# forwarders, for a build against UCRT.
system_dll='^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|api-ms-win-[a-z0-9-]+)\.dll$'
case $format in
pei-i386) image_base=10000000 ;;
pei-x86-64) image_base=0000000180000000 ;;
*) echo "unknown format $format" >&2; exit 2 ;;
esac

status=0
fail() { echo "FAIL $lib: $*"; status=1; }

for lib in "$@"; do
    if ! headers=$("$objdump" -p "$lib" 2>&1); then
        fail "$headers"
        continue
    fi
    ok=1
    if ! grep -q "file format $format\$" <<<"$headers"; then
        fail "not a $format image: $(grep -m1 'file format' <<<"$headers")"
        ok=0
    fi

    # The name table lists the exported names; the address table their RVAs.
    names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | awk '/^\t\[/ {print $NF}' | sort | tr '\n' ' ')
    addresses=$(sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' <<<"$headers" | awk '/Export RVA/ {print $(NF-2)}')
    if [ "$names" != "VSTPluginMain main " ] || [ "$(sort -u <<<"$addresses" | grep -c .)" -ne 1 ] ||
        [ "$(grep -c . <<<"$addresses")" -ne 2 ]; then
        fail "exports names [$names] at addresses [$(tr '\n' ' ' <<<"$addresses")]"
        ok=0
    fi

    imports=$(awk '/^\tDLL Name:/ {print $3}' <<<"$headers")
    foreign=$(grep -Eiv "$system_dll" <<<"$imports")
    if [ -z "$imports" ] || [ -n "$foreign" ]; then
        fail "imports from $(tr '\n' ' ' <<<"${foreign:-nothing}")"
        ok=0
    fi

    stamp=$(awk -F'\t+' '/^Time\/Date/ {print $2; exit}' <<<"$headers")
    base=$(awk '/^ImageBase/ {print $2}' <<<"$headers")
    if [ "$stamp" != "Thu Jan  1 00:00:00 1970" ] || [ "$base" != "$image_base" ]; then
        fail "time stamp '$stamp', image base $base (want none and $image_base)"
        ok=0
    fi

    if [ $ok -eq 1 ]; then
        echo "ok   $lib: VSTPluginMain and main at one address; imports $(tr '\n' ' ' <<<"$imports")"
    fi
done
exit $status

# Sourced by the export checks of every format (bash). check_pe_module
# OBJDUMP FORMAT EXPORTS MODULE checks that a Windows DLL is a FORMAT image
# (pei-i386, pei-x86-64) exporting exactly the names EXPORTS (undecorated,
# space-separated), that it imports only Windows system DLLs (the C++
# runtime, libgcc and winpthread are linked in), and that it carries no link
# time stamp and the fixed image base, so that a rebuild gives the same bytes.
# It reports through the caller's fail function and leaves the objdump
# headers in pe_headers, the imported DLLs in pe_imports and a summary in
# pe_ok; it returns 1 when the module could not be read at all.

# The DLLs every Windows installation has; plus the universal C runtime's
# forwarders, for a build against UCRT.
pe_system_dll='^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|api-ms-win-[a-z0-9-]+)\.dll$'

check_pe_module() {
    local objdump=$1 format=$2 want=$3 module=$4
    local names imports foreign stamp base image_base
    pe_headers=$("$objdump" -p "$module" 2>&1) || { fail "$pe_headers"; return 1; }
    grep -q "file format $format\$" <<<"$pe_headers" ||
        fail "not a $format image: $(grep -m1 'file format' <<<"$pe_headers")"

    # The name table lists the exported names.
    want=$(tr ' ' '\n' <<<"$want" | grep . | sort | tr '\n' ' ')
    names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$pe_headers" | awk '/^\t\[/ {print $NF}' | sort | tr '\n' ' ')
    [ "$names" = "$want" ] || fail "exports [$names], want [$want]"

    imports=$(awk '/^\tDLL Name:/ {print $3}' <<<"$pe_headers")
    foreign=$(grep -Eiv "$pe_system_dll" <<<"$imports")
    if [ -z "$imports" ] || [ -n "$foreign" ]; then
        fail "imports from $(tr '\n' ' ' <<<"${foreign:-nothing}")"
    fi

    case $format in
    pei-i386) image_base=10000000 ;;
    pei-x86-64) image_base=0000000180000000 ;;
    *) image_base="(none for unknown format $format)" ;;
    esac
    stamp=$(awk -F'\t+' '/^Time\/Date/ {print $2; exit}' <<<"$pe_headers")
    base=$(awk '/^ImageBase/ {print $2}' <<<"$pe_headers")
    if [ "$stamp" != "Thu Jan  1 00:00:00 1970" ] || [ "$base" != "$image_base" ]; then
        fail "time stamp '$stamp', image base $base (want none and $image_base)"
    fi
    pe_imports=$(tr '\n' ' ' <<<"$imports")
    pe_ok="exports $names; imports $pe_imports"
}

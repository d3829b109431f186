#!/usr/bin/env bash
# check-vst3-exports.sh elf NM - ARCH MODULE...
# check-vst3-exports.sh pe OBJDUMP FORMAT ARCH MODULE...
#
# Each module sits in its bundle as NAME.vst3/Contents/ARCH/NAME.<so|vst3>
# and exports exactly the names its platform's hosts look up: on Linux
# GetPluginFactory, ModuleEntry and ModuleExit; on Windows GetPluginFactory,
# InitDll and ExitDll, undecorated. A Windows DLL must also be a FORMAT
# image (pei-i386, pei-x86-64) that imports only Windows system DLLs (the
# C++ runtime is linked in) and carries no time stamp and the fixed image
# base, as the VST2 DLLs do, so that a rebuild gives the same bytes.
set -u
kind=$1 tool=$2 format=$3 arch=$4
shift 4
status=0
fail() { echo "FAIL $module: $*"; status=1; }

system_dll='^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|api-ms-win-[a-z0-9-]+)\.dll$'
for module in "$@"; do
    file=$(basename "$module")
    name=${file%.*}
    case $kind in elf) suffix=so ;; pe) suffix=vst3 ;; esac
    case $module in
    */"$name.vst3/Contents/$arch/$name.$suffix") ;;
    *) fail "not at $name.vst3/Contents/$arch/$name.$suffix" ;;
    esac
    if [ "$kind" = elf ]; then
        names=$("$tool" -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ')
        want="GetPluginFactory ModuleEntry ModuleExit "
        [ "$names" = "$want" ] || fail "exports [$names], want [$want]"
        ok="exports $names"
    else
        headers=$("$tool" -p "$module" 2>&1) || { fail "$headers"; continue; }
        grep -q "file format $format\$" <<<"$headers" || fail "not a $format image"
        names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | awk '/^\t\[/ {print $NF}' | sort | tr '\n' ' ')
        want="ExitDll GetPluginFactory InitDll "
        [ "$names" = "$want" ] || fail "exports [$names], want [$want]"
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
    [ $status -eq 0 ] && echo "ok   $module: $ok"
done
exit $status

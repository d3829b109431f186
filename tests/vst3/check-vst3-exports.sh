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

. "$(dirname "$0")/../support/check-pe-module.sh"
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
        check_pe_module "$tool" "$format" "GetPluginFactory InitDll ExitDll" "$module" || continue
        ok=$pe_ok
    fi
    [ $status -eq 0 ] && echo "ok   $module: $ok"
done
exit $status

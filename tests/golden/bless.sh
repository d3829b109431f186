#!/usr/bin/env bash
# Writes new goldens from a build (default build/ci) and shows what changed:
# that diff is what a reviewer reads. golden_tool refuses an edition whose
# module and second formulation disagree.
#
#   tests/golden/bless.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/ci}
cmake --build "$build" --target golden_tool lumeno_plugins
tool=$(find "$build/tests/golden" -maxdepth 1 -name 'golden_tool*' -type f | head -n1)
case "$tool" in
*.exe) wine "$tool" "$here" ;;
*) "$tool" "$here" ;;
esac
git -C "$root" --no-pager diff --stat -- tests/golden/'*.txt'
git -C "$root" --no-pager diff -- tests/golden/'*.txt'

# The whole suite built for 32-bit x86 Linux (-m32) and run natively: the
# quickest proof that the 32-bit numerics are exact. Also the linux-i686
# package.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"

started=$SECONDS
need_packages g++-multilib
build_and_test_preset linux32
(cd build/linux32 && cpack >/dev/null)
check_package_zip build/linux32
lumeno_log "linux32: built, tested and packaged in $((SECONDS - started)) s"

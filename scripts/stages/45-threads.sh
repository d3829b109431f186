# Host threads on one instance under ThreadSanitizer: parameter and text
# traffic from two threads while a third processes audio.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_packages libtsan2
parallel=$(lumeno_jobs)
[ "$parallel" -le 6 ] || parallel=6  # a shared machine gets at most six
LUMENO_STAGE_JOBS=$parallel build_and_test_preset tsan

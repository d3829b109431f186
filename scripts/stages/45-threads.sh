# Host threads on one instance under ThreadSanitizer: parameter and text
# traffic from two threads while a third processes audio.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_packages libtsan2
# A shared machine gives these heavy builds at most six jobs.
LUMENO_STAGE_JOBS=$(stage_jobs 6) build_and_test_preset tsan

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc's runtimes; any report fails its test).
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
# The suite loads Debian's own plug-ins as peers and plots with gnuplot.
need_packages libasan8 libubsan1 dpf-plugins-vst lsp-plugins-vst gnuplot-nox
# A shared machine gives these heavy builds at most six jobs.
LUMENO_STAGE_JOBS=$(stage_jobs 6) build_and_test_preset sanitize

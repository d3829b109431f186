# The whole suite, native Linux build, warnings as errors.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_packages dpf-plugins-vst lsp-plugins-vst
build_and_test_preset ci

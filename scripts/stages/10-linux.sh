# The whole suite, native Linux build, warnings as errors.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_packages dpf-plugins-vst lsp-plugins-vst
# The real-host tests need hosts that the hosts stage installs; they run there.
build_and_test_preset ci -LE hosts

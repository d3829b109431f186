# The whole suite, native Linux build, warnings as errors.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_packages dpf-plugins-vst lsp-plugins-vst
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(lumeno_jobs)"
# The real-host tests need hosts that the hosts stage installs; they run there.
ctest --preset ci -LE hosts -j "$(lumeno_jobs)"

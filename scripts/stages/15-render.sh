# lumeno-render's end-to-end tests with everything they can use: gnuplot for
# the demo's plot (checked only where gnuplot is installed) and the
# third-party plug-in they render.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_packages gnuplot-nox dpf-plugins-vst
build_and_test_preset ci -L render

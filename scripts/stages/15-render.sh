# lumeno-render's end-to-end tests with everything they can use: gnuplot for
# the demo's plot (checked only where gnuplot is installed), the third-party
# plug-in they render, and ffmpeg on both ends of its pipes.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_packages gnuplot-nox dpf-plugins-vst ffmpeg
# This stage installs ffmpeg: a missing one fails the pipe tests here.
LUMENO_REQUIRE_FFMPEG=1 build_and_test_preset ci -L render

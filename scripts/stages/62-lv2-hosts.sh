# Debian's LV2 hosts render the built bundles: lv2apply, lv2file, lv2proc,
# ecasound, GStreamer, jalv (on a private dummy JACK server) and Ardour, each
# compared sample for sample with the VST2 build. The tests labelled
# "hosts" under tests/lv2; the linux stage leaves them out.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_build_tools
need_packages python3 lilv-utils lv2file lv2proc ecasound gstreamer1.0-tools gstreamer1.0-plugins-base \
    gstreamer1.0-plugins-good gstreamer1.0-plugins-bad jalv jackd2 libjack-jackd2-dev ardour
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(stage_jobs)" --target lumeno_plugins lumeno_lv2_bundles hosts_reference lv2_jack_pass
# This stage has just installed the hosts: one that is still missing is a
# failure here, not a reason to skip.
CI=true ctest --preset ci -L hosts -R '^lv2\.hosts\.' -j "$(stage_jobs)"

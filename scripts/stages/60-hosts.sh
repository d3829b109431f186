# Real hosts from Debian's packages load the built editions: Ardour scans
# and renders each one against our own host, Qtractor's and MusE's scanners
# report it. The tests labelled "hosts"; the linux stage leaves them out.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_build_tools
need_packages ardour qtractor muse python3
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(stage_jobs)" --target lumeno_plugins hosts_reference
# This stage has just installed the hosts: one that is still missing is a
# failure here, not a reason to skip.
# The LV2 hosts have a stage of their own (62-lv2-hosts.sh).
CI=true ctest --preset ci -L hosts -E '^lv2\.' -j "$(stage_jobs)"

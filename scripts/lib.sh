# Shared by the launcher and its stages: package installs and small helpers.
# Sourced, not run.

LUMENO_ROOT=${LUMENO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}

lumeno_log() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages that are not installed yet (package names may
# carry an architecture, as in wine32:i386). Refreshes the package lists once
# per run, before the first install.
need_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    lumeno_log "installing ${missing[*]}"
    if [ -z "${LUMENO_APT_UPDATED:-}" ]; then
        as_root apt-get -o DPkg::Lock::Timeout=900 update -q
        export LUMENO_APT_UPDATED=1
    fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y \
        --no-install-recommends "${missing[@]}"
}

# What every build needs.
need_build_tools() {
    need_packages build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev \
        libbenchmark-dev libsndfile1-dev libcli11-dev
    # The LV2 bundles: headers to build them, lilv and sord_validate to test them.
    need_packages lv2-dev liblilv-dev sordi
}

# Parallel jobs for builds and tests: every core.
lumeno_jobs() { nproc 2>/dev/null || echo 2; }

# Parallel jobs for a stage: LUMENO_STAGE_JOBS when set, else every core;
# never more than CAP when one is given (a heavy stage on a shared machine).
stage_jobs() {
    local jobs=${LUMENO_STAGE_JOBS:-$(lumeno_jobs)}
    if [ $# -ge 1 ] && [ "$jobs" -gt "$1" ]; then jobs=$1; fi
    echo "$jobs"
}

# Lets apt install packages of another Debian architecture (i386, arm64).
# dpkg refuses to change the list while another package operation holds its
# lock, so this waits for it (at most 15 minutes).
add_foreign_architecture() {
    local arch=$1 deadline=$((SECONDS + 900))
    dpkg --print-foreign-architectures | grep -qx "$arch" && return 0
    lumeno_log "adding Debian's $arch architecture"
    until as_root dpkg --add-architecture "$arch"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 5
    done
    unset LUMENO_APT_UPDATED  # the package lists must be read again, with the new architecture
}

# The newest release ZIP in a build folder holds every file the build says
# it must (BUILD/package-contents.txt, written by the configure step).
check_package_zip() {
    local build=$1 zip listing file
    zip=$(ls -t "$build"/lumeno-*.zip | head -n1)
    listing=$(cmake -E tar tf "$zip")
    while IFS= read -r file; do
        [ -n "$file" ] || continue
        grep -qxF "$(basename "$zip" .zip)/$file" <<<"$listing" || { echo "$zip lacks $file" >&2; return 1; }
    done <"$build/package-contents.txt"
}

# Builds the plug-ins and the renderer for RPM-based distributions, which keep
# 64-bit libraries in /usr/lib64: build_rpm_tree BUILD FOLDER [CMAKE_ARGUMENT...]
# configures FOLDER with every LUMENO_INSTALL_<FORMAT>DIR of the configured
# build BUILD, lib/ made lib64/, without tests, and builds it.
build_rpm_tree() {
    local build=$1 folder=$2 dirs
    shift 2
    dirs=$(grep -E '^LUMENO_INSTALL_[A-Z0-9]*DIR:' "$build/CMakeCache.txt" | sed -E 's|^([A-Z0-9_]+):[A-Z]+=lib/|-D\1=lib64/|')
    # shellcheck disable=SC2086  # one -D per folder
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DLUMENO_WERROR=ON $dirs "$@" >/dev/null
    cmake --build "$folder" -j "$(stage_jobs)" >&2
}

# Configures, builds and tests one preset: build_and_test_preset PRESET
# [CTEST_ARGUMENT...], for instance a label filter, with stage_jobs jobs.
build_and_test_preset() {
    local preset=$1 jobs
    jobs=$(stage_jobs)
    shift
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" "$@"
}

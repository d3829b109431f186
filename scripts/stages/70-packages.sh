# The Debian packages, for amd64 (the ci preset) and i386 (the linux32
# preset): made by cpack, checked by lintian, installed with dpkg -i on this
# machine, the installed editions found by Ardour's scanner in the system
# folder and by the installed lumeno-render, then removed with dpkg -r,
# leaving no file behind; the RPM packages for x86_64, checked by rpmlint and
# unpacked. Changes this machine's /usr while it runs: a
# package left installed from an earlier run is removed first.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"

started=$SECONDS
need_build_tools
# lumeno-render for i386 links Debian's i386 libsndfile (multiarch).
add_foreign_architecture i386
need_packages lintian help2man dpkg-dev man-db g++-multilib libsndfile1-dev:i386 ardour rpm rpmlint cpio

work=$(mktemp -d /tmp/lumeno-packages.XXXXXX)
packages=(lumeno-render lumeno-plugins)
remove_packages() { as_root dpkg -r "${packages[@]}" >/dev/null 2>&1 || true; }
trap 'remove_packages; rm -rf "$work"' EXIT
remove_packages

# Builds one preset and makes its two packages; prints their paths.
make_packages() {
    local preset=$1 arch=$2 folder=build/$1
    # The folder is named here, not taken from an older cache.
    cmake --preset "$preset" -DLUMENO_INSTALL_PLUGINDIR=lib/vst/lumeno >/dev/null
    cmake --build --preset "$preset" -j "$(stage_jobs)" >&2
    rm -f "$folder"/lumeno-*.deb
    (cd "$folder" && cpack -G DEB >/dev/null)
    for name in lumeno-plugins lumeno-render; do
        ls "$folder/${name}_"*"_$arch.deb"
    done
}

fail() { echo "packages: $*" >&2; exit 1; }

# Every file and folder a package installs exists now.
installed_paths() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|; s|/$||'; }

# check_package DEB ARCH BUILD: the package of the build folder BUILD.
check_package() {
    local deb=$1 arch=$2 build=$3 name file
    name=$(dpkg-deb -f "$deb" Package)
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb is not for $arch"
    case $name in
    lumeno-plugins)
        # The VST2 editions the build made (the release ZIP's edition folders).
        for file in $(grep '^edition' "$build/package-contents.txt"); do
            installed_paths "$deb" | grep -qx "/usr/lib/vst/lumeno/$file" || fail "$deb lacks /usr/lib/vst/lumeno/$file"
        done
        for edition in 1 2 3; do
            installed_paths "$deb" | grep -qx "/usr/lib/clap/Lumeno-edition$edition.clap" ||
                fail "$deb lacks /usr/lib/clap/Lumeno-edition$edition.clap"
        done
        # The plug-ins need nothing but the C library.
        [ "$(dpkg-deb -f "$deb" Depends | sed 's/ *([^)]*)//g')" = libc6 ] ||
            fail "$name depends on $(dpkg-deb -f "$deb" Depends); only libc6 expected"
        ;;
    lumeno-render)
        installed_paths "$deb" | grep -qx /usr/share/man/man1/lumeno-render.1.gz || fail "$deb has no manual page"
        dpkg-deb -f "$deb" Depends | grep -q 'libsndfile1 ' || fail "$name does not depend on libsndfile1"
        ;;
    esac
    lintian --fail-on error "$deb" || fail "lintian found errors in $deb"
}

# A test file, rendered by the installed program through an installed
# edition: the loader's own log shows which library it opened.
check_installed_render() {
    local edition=$1 library=$2 out=$3 log="$work/ld.log"
    (cd "$work" && LD_DEBUG=files LD_DEBUG_OUTPUT="$log" \
        timeout 120 /usr/bin/lumeno-render --edition "$edition" -q --force mix.wav -o "$out")
    grep -qh "file=$library \[0\];  dynamically loaded" "$log".* ||
        fail "the installed lumeno-render did not load $library"
    rm -f "$log".*
}

# Ardour's scanner records each edition from the system folder, and Ardour's
# plug-in list then holds Lumeno at its system path (with a private cache).
check_ardour() {
    local home="$work/ardour" file line
    mkdir -p "$home/config" "$home/cache" "$home/home"
    local env=(env -u LXVST_PATH -u LXVST_PLUGINS -u VST_PATH -u VST_PLUGINS HOME="$home/home"
        XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache")
    while read -r file; do
        line=$("${env[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst-scanner -f -v "$file" 2>&1 |
            grep -o '<VST2Info [^>]*>' || true)
        [ -n "$line" ] || fail "Ardour's scanner recorded nothing for $file"
        for want in 'id="5329484"' 'name="Lumeno"' 'creator="Quorrel"' 'n_inputs="2"' 'n_outputs="2"'; do
            grep -qF "$want" <<<"$line" || fail "Ardour's scanner: $file lacks $want: $line"
        done
        echo "Ardour's scanner: $file: $line"
    done < <(find /usr/lib/vst -path '*/lumeno/*' -name '*.so' | sort)
    cat >"$home/list.lua" <<'EOF'
if not create_session (arg[1], "packages", 44100) then print ("error: no session") os.exit (1) end
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
  if p.type == ARDOUR.PluginType.LXVST then print ("listed " .. p.name .. "|" .. p.creator .. "|" .. p.path) end
end
close_session ()
EOF
    # Ardour's headless session now and then crashes on its own: a few tries.
    local listed="" try
    for try in 1 2 3; do
        listed=$("${env[@]}" timeout 120 ardour7-lua "$home/list.lua" "$home/session$try" 2>&1 | grep '^listed ' || true)
        [ -n "$listed" ] && break
    done
    echo "$listed"
    grep -q '^listed Lumeno|Quorrel|/usr/lib/vst/lumeno/edition[123]/' <<<"$listed" ||
        fail "Ardour's plug-in list holds no Lumeno from /usr/lib/vst/lumeno"
}

install_check_remove() {
    local arch=$1 plugins=$2 render=$3 reference=$4 leftover
    lumeno_log "packages: installing the $arch packages"
    as_root dpkg -i "$plugins" "$render" >/dev/null
    man -w lumeno-render >/dev/null || fail "man finds no page for lumeno-render"
    for edition in 1 2 3; do
        library=$(find /usr/lib/vst/lumeno/edition$edition -name '*.so')
        check_installed_render "$edition" "$library" "out-$arch-$edition.au"
        # The same samples as the build tree's program through the build's editions.
        cmp "$work/out-$arch-$edition.au" "$work/$reference-$edition.au" ||
            fail "$arch: the installed edition $edition renders other samples than the build"
    done
    if [ "$arch" = amd64 ]; then
        check_ardour  # Debian's Ardour is a 64-bit host
    fi
    lumeno_log "packages: removing the $arch packages"
    as_root dpkg -r "${packages[@]}" >/dev/null
    leftover=$( (installed_paths "$plugins"; installed_paths "$render") | sort -u | while read -r path; do
        case $path in /usr | /usr/bin | /usr/lib | /usr/share | /usr/share/doc | /usr/share/man | /usr/share/man/man1 | /usr/lib/vst | /usr/lib/lv2 | /usr/lib/vst3 | /usr/lib/clap) ;;
        *) if [ -e "$path" ]; then echo "$path"; fi ;;
        esac
    done)
    [ -z "$leftover" ] || fail "dpkg -r left behind: $leftover"
}

mapfile -t amd64 < <(make_packages ci amd64)
[ ${#amd64[@]} -eq 2 ] || fail "the ci build made no amd64 packages"
mapfile -t i386 < <(make_packages linux32 i386)
[ ${#i386[@]} -eq 2 ] || fail "the linux32 build made no i386 packages"
for deb in "${amd64[@]}"; do check_package "$deb" amd64 build/ci; done
for deb in "${i386[@]}"; do check_package "$deb" i386 build/linux32; done

# The input, and what the build tree's own program makes of it (as AU:
# its header holds no time stamp, unlike float WAV's PEAK chunk).
build/ci/host/lumeno-render --demo "$work/demo" -q --force >/dev/null
cp "$work/demo/demo-mix.wav" "$work/mix.wav"
for edition in 1 2 3; do
    build/ci/host/lumeno-render --edition $edition -q "$work/mix.wav" -o "$work/built-$edition.au"
done

install_check_remove amd64 "${amd64[0]}" "${amd64[1]}" built
# The 32-bit editions compute the same samples as the 64-bit ones.
install_check_remove i386 "${i386[0]}" "${i386[1]}" built

# The RPM packages, x86_64: a build of their own whose every format's
# install folder is under lib64 (each LUMENO_INSTALL_<FORMAT>DIR of the ci
# build, lib/ made lib64/), packaged by cpack, checked by rpmlint and
# unpacked: the unpacked renderer renders through the unpacked editions.
make_rpms() {
    local folder=build/rpm
    build_rpm_tree build/ci "$folder"
    rm -f "$folder"/lumeno-*.rpm
    (cd "$folder" && cpack -G RPM >"$work/cpack-rpm.log" 2>&1) || { tail -n 20 "$work/cpack-rpm.log" >&2; fail "cpack made no RPM packages"; }
    for name in lumeno-plugins lumeno-render; do
        ls "$folder/$name-"*.x86_64.rpm
    done
}
check_rpms() {
    local plugins=$1 render=$2 unpacked="$work/rpm" rpm file
    rpmlint -r cmake/rpm/rpmlintrc "$plugins" "$render" || fail "rpmlint found errors in the RPM packages"
    for rpm in "$plugins" "$render"; do
        [ "$(rpm -qp --queryformat '%{LICENSE} %{ARCH}' "$rpm")" = "MIT x86_64" ] || fail "$rpm: not MIT, x86_64"
    done
    rpm -qlp "$plugins" >"$work/plugins.list"
    rpm -qlp "$render" >"$work/render.list"
    # Every plug-in file of the release ZIP, at its place under /usr/lib64.
    while read -r file; do
        case $file in
        edition*) file=vst/lumeno/$file ;;
        *.lv2/*) file=lv2/$file ;;
        *.vst3/*) file=vst3/$file ;;
        *.clap) file=clap/$file ;;
        *) continue ;;
        esac
        grep -qx "/usr/lib64/$file" "$work/plugins.list" || fail "$plugins lacks /usr/lib64/$file"
    done <build/rpm/package-contents.txt
    ! grep -xE '/usr(/lib64(/(vst|lv2|vst3|clap))?)?|/usr/share/man(/man1)?' "$work/plugins.list" "$work/render.list" ||
        fail "an RPM package owns a folder of the system"
    mkdir -p "$unpacked"
    for rpm in "$plugins" "$render"; do
        (cd "$unpacked" && rpm2cpio "$rpm" | cpio -idm --quiet)
    done
    for edition in 1 2 3; do
        (cd "$work" && "$unpacked/usr/bin/lumeno-render" --edition $edition -q --force mix.wav -o "rpm-$edition.au")
        cmp "$work/rpm-$edition.au" "$work/built-$edition.au" ||
            fail "the RPM's edition $edition renders other samples than the build"
    done
}
mapfile -t rpms < <(make_rpms)
[ ${#rpms[@]} -eq 2 ] || fail "the RPM build made no packages"
check_rpms "$PWD/${rpms[0]}" "$PWD/${rpms[1]}"
lumeno_log "packages: made, checked, installed and removed in $((SECONDS - started)) s"

# Qtractor hosts the CLAP editions: its scanner lists each one with 2 in, 2
# out and its controls, and Qtractor itself, headless, renders each at its
# defaults and from a saved state with every control off its default, each
# render equal bit for bit to the VST2 build through our host library. The
# render recipe is the team's (../shared/clap/qtractor-render.sh, beside the
# clone). One Qtractor at a time: two JACK servers started together may fail.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_build_tools
need_packages qtractor jackd2 ecasound xvfb python3 libasound2-dev
render_script=$(cd .. && pwd)/shared/clap/qtractor-render.sh
[ -x "$render_script" ] || { echo "clap-hosts: $render_script is missing" >&2; exit 1; }

cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(stage_jobs)" --target lumeno_plugins lumeno_clap_plugins hosts_reference
build=build/ci
reference=$build/tests/hosts/hosts_reference
work=$build/clap-hosts
rm -rf "$work"
mkdir -p "$work"
fail() { echo "clap-hosts: $*" >&2; exit 1; }

clap_file() { echo "$build/plugins/clap/Lumeno-edition$1.clap"; }
vst2_file() { ls "$build/plugins/edition$1/"*.so; }
controls() { [ "$1" = 1 ] && echo 3 || echo 6; }

scanner=$(ls /usr/lib/*/qtractor/qtractor_plugin_scan | head -n1)
for edition in 1 2 3; do
    file=$(realpath "$(clap_file "$edition")")
    line=$(echo "CLAP:$file" | timeout 60 "$scanner" 2>/dev/null | grep '^CLAP|' || true)
    echo "Qtractor's scanner: $line"
    # type|name|audio in:out|MIDI in:out|controls in:out|flags|file|index|hash (the hash is Qt's, seeded)
    IFS='|' read -r _ name audio midi params _ listed index _ <<<"$line"
    [ "$name|$audio|$midi|$params|$listed|$index" = "Lumeno|2:2|0:0|$(controls "$edition"):0|$file|0" ] ||
        fail "Qtractor's scanner reported [$line] for edition $edition"
done

# The test signal, and the state records the renders load: the host values
# as the VST2 render gets them, every one off its default and above its floor.
"$reference" signal "$work/in.wav" "$work/left.wav" "$work/right.wav" >/dev/null
settings_1="0=0.0625 1=0.3125 2=0.671875"
settings_n="0=0.0625 1=0.3125 2=0.671875 3=0.90625 4=0.4375 5=0.25"
state_record() {
    python3 - "$@" <<'PY'
import struct, sys
out, edition, values = sys.argv[1], int(sys.argv[2]), [float(s.split("=")[1]) for s in sys.argv[3:]]
with open(out, "wb") as f:
    f.write(b"LMV3" + struct.pack("<III", 1, edition, len(values)) + b"".join(struct.pack("<f", v) for v in values))
PY
}
all_zero() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"data")
samples = data[at + 8:]
sys.exit(0 if samples.count(0) == len(samples) else 1)
PY
}

# render_in_qtractor EDITION OUT [STATE]: up to three tries, for a render
# that fails to start, hangs (a JACK client has been seen to wait forever on
# a server that never answers: the try ends after three minutes, its whole
# process group with it, the recipe's clean-up included) or comes out all
# silent where the VST2 one is not.
render_in_qtractor() {
    local edition=$1 out=$2 state=${3:-} try
    for try in 1 2 3; do
        if STATE=$state timeout -k 10 180 bash "$render_script" "$(clap_file "$edition")" "$work/in.wav" "$out" \
            >"$out.log" 2>&1; then
            all_zero "$out" || return 0
            echo "edition $edition: try $try came out silent" >&2
        else
            echo "edition $edition: try $try failed: $(tail -n1 "$out.log")" >&2
        fi
        sleep 2
    done
    return 1
}

for edition in 1 2 3; do
    settings=$settings_n
    [ "$edition" = 1 ] && settings=$settings_1
    state_record "$work/state$edition.bin" "$edition" $settings
    for run in defaults state; do
        expected=$work/vst2-$edition-$run.wav actual=$work/qtractor-$edition-$run.wav
        if [ $run = defaults ]; then
            "$reference" render "$(vst2_file "$edition")" "$work/in.wav" "$expected" 1024
            render_in_qtractor "$edition" "$actual" || fail "edition $edition ($run): no render from Qtractor"
        else
            "$reference" render "$(vst2_file "$edition")" "$work/in.wav" "$expected" 1024 $settings
            render_in_qtractor "$edition" "$actual" "$work/state$edition.bin" ||
                fail "edition $edition ($run): no render from Qtractor"
        fi
        ! all_zero "$expected" || fail "edition $edition ($run): the VST2 render is silent: no test"
        # Qtractor's master bus adds the track onto +0: a -0 comes out +0.
        result=$("$reference" compare "$expected" "$actual" mixed) || fail "edition $edition ($run): $result"
        echo "edition $edition, $run: Qtractor's render against the VST2 build: $result"
    done
done
# The two runs of an edition differ, or the state did not reach the plug-in.
for edition in 1 2 3; do
    ! "$reference" compare "$work/qtractor-$edition-defaults.wav" "$work/qtractor-$edition-state.wav" exact >/dev/null ||
        fail "edition $edition: the render from the state equals the one at defaults"
done

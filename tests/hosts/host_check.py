#!/usr/bin/env python3
"""Real hosts load one built edition of the plug-in.

  host_check.py ardour   --edition N --plugin LIB --work DIR --reference BIN --session-script LUA
  host_check.py qtractor --edition N --plugin LIB --work DIR
  host_check.py muse     --edition N --plugin LIB --work DIR

ardour: Ardour's VST2 scanner scans the library and its record is checked; a
headless Ardour session with one stereo track carrying the plug-in sets
every parameter to a value away from its default, saves, and Ardour's
exporter renders the test signal from the saved session to 32-bit float. The
same signal rendered through our host library with the same values, taken
through a model of Ardour's mix bus, must be equal to Ardour's, sample for
sample. The exporter restores the session, so this also shows that a saved
project brings back every control as it was set.

qtractor, muse: the host's plug-in scanner reports the plug-in; its name,
channel counts, parameter count and unique identifier are checked.

Each run works in a fresh DIR (HOME, config and cache folders, plug-in path)
and touches nothing outside it. A host that is not installed makes the check
fail when CI=true and be skipped (exit 77) otherwise.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

SKIPPED = 77

NAME = "Lumeno"
VENDOR = "Quorrel"
UNIQUE_ID = 5329484

# Per edition: parameter names as a host receives them (cut to 8
# characters), and the host values the render sets. Every value is away
# from its default and exact in binary, so the decimal text that travels
# through Ardour's Lua and session file is the float itself.
EDITIONS = {
    1: {"names": ["LowCut", "HighCut", "Strength"],
        "settings": {0: 0.5, 1: 0.625, 2: 0.9375}},
    2: {"names": ["Low cut", "Low gain", "High cut", "High gai", "Strength", "Output"],
        "settings": {0: 0.5, 1: 0.75, 2: 0.625, 3: 0.375, 4: 0.9375, 5: 0.625}},
    3: {"names": ["Low cut", "Low gain", "High cut", "High gai", "Strength", "Output"],
        "settings": {0: 0.5, 1: 0.75, 2: 0.625, 3: 0.375, 4: 0.9375, 5: 0.625}},
}

RATE = 44100
SUPERCLOCK_RATE = 282240000  # Ardour 7's session-file time unit, per second
REFERENCE_BLOCK = 1000       # not Ardour's 1024 and not a divisor of it

ARDOUR_LIB = "/usr/lib/ardour7"
ARDOUR_SCANNER = ARDOUR_LIB + "/ardour-vst-scanner"

# Environment variables through which a host would find plug-ins, displays
# or settings outside the work folder.
FOREIGN_ENV = ("LXVST_PATH", "LXVST_PLUGINS", "VST_PATH", "VST_PLUGINS", "VST3_PATH", "LV2_PATH",
               "LADSPA_PATH", "DSSI_PATH", "CLAP_PATH", "DISPLAY", "WAYLAND_DISPLAY")


class CheckFailed(Exception):
    pass


class HostCrashed(CheckFailed):
    """A host program crashed or hung."""


def say(text):
    print(text, flush=True)


def expect(condition, what):
    if not condition:
        raise CheckFailed(what)


def host_missing(host, package, missing):
    where = ", ".join(missing)
    if os.environ.get("CI") == "true":
        say(f"FAILED: {host} is not installed ({where} missing); CI must install it "
            f"(scripts/stages/60-hosts.sh does: apt-get install --no-install-recommends {package})")
        return 1
    say(f"skipped: {host} is not installed ({where} missing). To run this check: "
        f"sudo apt-get install --no-install-recommends {package}, or ./lumeno test hosts")
    return SKIPPED


class Workspace:
    """A fresh folder for one run, the plug-in copied in, and an environment
    that points every host folder into it."""

    def __init__(self, root, plugin=None):
        root = os.path.abspath(root)
        # The folder is emptied first: make sure it is a folder of ours.
        expect(os.path.basename(root).startswith(("ardour-", "qtractor-", "muse-", "lv2-")),
               f"refusing to use {root} as a work folder")
        shutil.rmtree(root, ignore_errors=True)
        self.root = root
        self.vst = os.path.join(root, "vst")
        for sub in ("vst", "home", "config", "cache", "data", "lv2"):
            os.makedirs(os.path.join(root, sub))
        # A VST2 library goes into vst/; other formats put their own files
        # into their folders.
        if plugin:
            self.plugin = os.path.join(self.vst, os.path.basename(plugin))
            shutil.copy2(plugin, self.plugin)
            make_older(self.plugin)
        self.env = {k: v for k, v in os.environ.items() if k not in FOREIGN_ENV}
        self.env.update(HOME=self.path("home"), XDG_CONFIG_HOME=self.path("config"),
                        XDG_CACHE_HOME=self.path("cache"), XDG_DATA_HOME=self.path("data"),
                        LXVST_PATH=self.vst, LV2_PATH=self.path("lv2"))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def run(self, command, seconds, stdin=None, extra_env=None):
        """Runs a host program bounded in time; returns (exit status, stdout)."""
        env = dict(self.env, **(extra_env or {}))
        try:
            done = subprocess.run(["timeout", "--kill-after=5", str(seconds)] + command, input=stdin,
                                  env=env, cwd=self.root, capture_output=True, text=True,
                                  timeout=seconds + 30)
        except subprocess.TimeoutExpired:
            raise HostCrashed(f"{command[0]} did not end within {seconds + 30} s")
        out = done.stdout + done.stderr
        if done.returncode == 124:
            raise HostCrashed(f"{command[0]} timed out after {seconds} s; its last words: {tail(out)}")
        if done.returncode in (134, 139) or done.returncode < 0:
            raise HostCrashed(f"{command[0]} crashed (exit {done.returncode}); its last words: {tail(out)}")
        return done.returncode, out


def make_older(path):
    """Ardour takes a cached scan as stale unless the plug-in is older."""
    then = time.time() - 60
    os.utime(path, (then, then))


def tail(text, lines=3):
    return " | ".join(l.strip() for l in text.strip().splitlines()[-lines:])


def attributes(text):
    return dict(re.findall(r'([\w-]+)="([^"]*)"', text))


# ---------------------------------------------------------------- Ardour

# Ardour 7.3's headless session tools crash or hang now and then, with or
# without a plug-in in the session, more often on a busy machine; a crashed
# export has been seen to leave garbage samples in its file. Such a run is
# tried again, up to this many times in all. A fault of the plug-in does
# not go away on a second try.
ARDOUR_ATTEMPTS = 4
# A session script or an export takes a few seconds even on two busy cores.
ARDOUR_STEP_SECONDS = 45


def attempts(what):
    """Numbers the tries of one Ardour step and announces every try after
    the first."""
    for n in range(1, ARDOUR_ATTEMPTS + 1):
        yield n
        if n < ARDOUR_ATTEMPTS:
            say(f"{what}: trying again ({n + 1} of {ARDOUR_ATTEMPTS})")


def ardour_scan(work):
    status, out = work.run([ARDOUR_SCANNER, "-f", "-v", work.plugin], 30,
                           extra_env={"LD_LIBRARY_PATH": ARDOUR_LIB})
    line = next((l.strip() for l in out.splitlines() if "<VST2Info " in l), None)
    # A library the scanner cannot load still exits 0: the line is the proof.
    expect(line, f"Ardour's scanner recorded nothing (exit {status}):\n{out}")
    say(f"Ardour's scanner: {line}")
    info = attributes(line)
    for key, want in (("id", str(UNIQUE_ID)), ("name", NAME), ("creator", VENDOR), ("n_inputs", "2"),
                      ("n_outputs", "2"), ("n_midi_inputs", "0"), ("n_midi_outputs", "0"),
                      ("is_instrument", "0"), ("can_process_replace", "1"), ("has_editor", "0")):
        expect(info.get(key) == want, f"Ardour's scanner: {key} is {info.get(key)!r}, expected {want!r}")
    expect(status == 0, f"Ardour's scanner exited {status}:\n{out}")


def run_session_script(work, script, session_dir, name, plugin, settings):
    """Runs ardour_session.lua for the plug-in (a VST2 name or FORMAT:ID) with
    the settings {index: value}; returns its facts by kind ("cached",
    "instance", "set"), each a list of the lines' texts."""
    command = ["ardour7-lua", script, session_dir, name, plugin] + [f"{i}={v!r}" for i, v in settings.items()]
    for _ in attempts("Ardour's session script"):
        shutil.rmtree(session_dir, ignore_errors=True)  # the script makes a new session
        try:
            status, out = work.run(command, ARDOUR_STEP_SECONDS)
            break
        except HostCrashed as crash:
            say(f"Ardour's session script: {crash}")
    else:
        raise CheckFailed(f"Ardour's session script crashed or hung {ARDOUR_ATTEMPTS} times")
    facts = {}
    for line in out.splitlines():
        word, _, rest = line.partition(" ")
        if word in ("cached", "instance", "set", "saved", "error:"):
            facts.setdefault(word, []).append(rest)
    expect("error:" not in facts, f"Ardour's session script: {facts.get('error:')}\n{out}")
    expect(status == 0 and "saved" in facts, f"Ardour's session script failed (exit {status}):\n{out}")
    return facts


def ardour_session(work, script, edition, session_dir, name):
    settings = EDITIONS[edition]["settings"]
    facts = run_session_script(work, script, session_dir, name, NAME, settings)

    cached = [c.split("|") for c in facts.get("cached", [])]
    expect([c[-1] for c in cached] == [work.plugin],
           f"Ardour's plug-in list should hold exactly {work.plugin}, holds {facts.get('cached')}")
    expect(cached[0][:5] == [NAME, VENDOR, str(UNIQUE_ID), "2", "2"],
           f"Ardour's plug-in list: {facts['cached'][0]}")
    instance = facts["instance"][0].split("|")
    say(f"Ardour's instance: name {instance[0]}, maker {instance[1]}, unique id {instance[2]}, "
        f"{instance[3]} parameters")
    want = [NAME, VENDOR, str(UNIQUE_ID), str(len(EDITIONS[edition]["names"]))]
    expect(instance == want, f"Ardour's instance reports {instance}, expected {want}")
    read_back = dict(s.split("|") for s in facts.get("set", []))
    expect(len(read_back) == len(settings), f"Ardour set {sorted(read_back)} of {sorted(settings)}")
    say("Ardour set " + ", ".join(f"{i}={v!r} (reads back {read_back[str(i)]})" for i, v in settings.items()))


def put_signal_on_track(session_file, frames, channel_files):
    """Adds the mono files as sources, a stereo region of them on the
    track's playlist with fades off, and a session range covering it."""
    tree = ET.parse(session_file)
    root = tree.getroot()
    next_id = int(root.get("id-counter"))

    def new_id():
        nonlocal next_id
        next_id += 1
        return str(next_id)

    length = f"a{SUPERCLOCK_RATE * frames // RATE}"
    tracks = [r for r in root.find("Routes") if r.get("audio-playlist")]
    expect(len(tracks) == 1, f"the session should hold one audio track, holds {len(tracks)}")
    playlist = next((p for p in root.find("Playlists") if p.get("id") == tracks[0].get("audio-playlist")), None)
    expect(playlist is not None, "the track's playlist is not in the session")

    sources = root.find("Sources")
    source_ids = []
    for path in channel_files:
        source_ids.append(new_id())
        ET.SubElement(sources, "Source", {"name": os.path.basename(path), "type": "audio", "flags": "",
                                          "id": source_ids[-1], "channel": "0", "origin": "", "gain": "1"})

    def region(whole):
        attrs = {"name": "signal", "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0",
                 "automatic": "0", "whole-file": "1" if whole else "0", "import": "0", "external": "0",
                 "sync-marked": "0", "left-of-split": "0", "right-of-split": "0", "hidden": "0",
                 "position-locked": "0", "valid-transients": "0", "start": "a0", "length": f"{length}@a0",
                 "sync-position": "a0", "ancestral-start": "a0", "ancestral-length": "a0@a0", "stretch": "1",
                 "shift": "1", "layering-index": "0", "tags": "", "contents": "0", "rgroup": "0",
                 "envelope-active": "0", "default-fade-in": "0", "default-fade-out": "0",
                 # No fades: the track must play the file's samples as they are.
                 "fade-in-active": "0", "fade-out-active": "0", "fade-before-fx": "0",
                 "scale-amplitude": "1", "id": new_id(), "type": "audio", "first-edit": "nothing",
                 "channels": str(len(source_ids))}
        for n, sid in enumerate(source_ids):
            attrs[f"source-{n}"] = sid
            attrs[f"master-source-{n}"] = sid
        return attrs

    ET.SubElement(root.find("Regions"), "Region", region(True))
    ET.SubElement(playlist, "Region", region(False))
    ET.SubElement(root.find("Locations"), "Location",
                  {"id": new_id(), "name": "session", "start": "a0", "end": length, "flags": "IsSessionRange",
                   "locked": "0", "timestamp": "0", "cue": "0"})
    root.set("id-counter", str(next_id))
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


# Ardour's exports of the saved session. As installed, Ardour sets
# flush-to-zero and denormals-are-zero in its audio threads, and the
# plug-in's subnormal samples come out of its mix bus as +0; with that
# switched off only the bus's sum onto +0 remains (-0 comes out as +0).
# hosts_reference compare models each bus exactly.
ARDOUR_EXPORTS = (
    ("as-installed", None, "mixed-ftz", "Ardour as installed"),
    ("denormals-kept", "DenormalNone", "mixed", "Ardour with denormal-model DenormalNone"),
)


def set_denormal_model(work, model):
    """Writes Ardour's user configuration in the work folder: nothing, or
    one option."""
    path = work.path("config", "ardour7", "config")
    if model is None:
        if os.path.exists(path):
            os.remove(path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as config:
        config.write('<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <Config>\n'
                     f'    <Option name="denormal-model" value="{model}"/>\n  </Config>\n</Ardour>\n')


def saved_parameters(session_file):
    node = ET.parse(session_file).getroot().find(".//Processor[@type='lxvst']/lxvst/parameters")
    return dict(sorted(node.attrib.items(), key=lambda kv: int(kv[0].split("-")[1]))) if node is not None else {}


def reference(binary, *args):
    done = subprocess.run([binary] + [str(a) for a in args], capture_output=True, text=True, timeout=120)
    return done.returncode, (done.stdout + done.stderr).strip()


def check_ardour(args):
    missing = [p for p in (ARDOUR_SCANNER,) if not os.access(p, os.X_OK)]
    missing += [p for p in ("ardour7-lua", "ardour7-export") if not shutil.which(p)]
    if missing:
        return host_missing("Ardour", "ardour", missing)
    work = Workspace(args.work, args.plugin)
    ardour_scan(work)

    # Ardour names the session's interchange folder after the session folder.
    name = "lumeno"
    session_dir = work.path(name)
    ardour_session(work, os.path.abspath(args.session_script), args.edition, session_dir, name)
    session_file = os.path.join(session_dir, name + ".ardour")
    audio = os.path.join(session_dir, "interchange", name, "audiofiles")
    signal = work.path("signal.wav")
    channels = [os.path.join(audio, "signal-L.wav"), os.path.join(audio, "signal-R.wav")]
    status, out = reference(args.reference, "signal", signal, *channels)
    made = re.fullmatch(rf"(\d+) frames at {RATE} Hz", out)
    expect(status == 0 and made, f"could not write the test signal: {out}")
    put_signal_on_track(session_file, int(made[1]), channels)
    say(f"saved session parameters: {saved_parameters(session_file)}")

    settings = [f"{i}={v!r}" for i, v in EDITIONS[args.edition]["settings"].items()]
    ours = work.path("reference.wav")
    status, out = reference(args.reference, "render", args.plugin, signal, ours, REFERENCE_BLOCK, *settings)
    expect(status == 0, f"the reference render failed: {out}")

    failed = []
    for tag, denormal_model, bus, what in ARDOUR_EXPORTS:
        set_denormal_model(work, denormal_model)
        label = f"Ardour's export, {what}, against our host's render in blocks of {REFERENCE_BLOCK} " \
                f"through a {bus} bus"
        if not ardour_export_matches(args, work, session_dir, name, tag, ours, bus, label):
            failed.append(tag)
            explain_difference(args, signal, work.path(f"ardour-{tag}.wav"), bus)
    expect(not failed, f"Ardour's render differs from our host's ({', '.join(failed)})")
    return 0


def ardour_export_matches(args, work, session_dir, name, tag, ours, bus, label):
    """Exports until one clean run equals ours. A run that differs is tried
    again only while no two runs agree: the same result twice is Ardour's
    answer."""
    exported = work.path(f"ardour-{tag}.wav")
    differing = []
    for n in attempts(label):
        try:
            status, out = work.run(["ardour7-export", "-b", "float", "-o", exported, session_dir, name],
                                   ARDOUR_STEP_SECONDS)
        except HostCrashed as crash:
            say(f"{label}: {crash}")
            continue
        expect(status == 0 and os.path.isfile(exported), f"Ardour's export failed (exit {status}):\n{out}")
        status, verdict = reference(args.reference, "compare", ours, exported, bus)
        say(f"{label}: {verdict}")
        if status == 0:
            return True
        kept = work.path(f"ardour-{tag}-{n}.wav")
        os.replace(exported, kept)
        if any(reference(args.reference, "compare", earlier, kept)[0] == 0 for earlier in differing):
            os.replace(kept, exported)
            return False
        differing.append(kept)
    if not differing:
        raise CheckFailed(f"Ardour's export crashed or hung {ARDOUR_ATTEMPTS} times")
    os.replace(differing[-1], exported)
    return False


def explain_difference(args, signal, exported, bus):
    """Tells apart the likeliest cause of a difference: the low cut coming
    back from the saved session as its stored square instead of the value
    that was set."""
    settings = EDITIONS[args.edition]["settings"]
    low = settings[0]
    remapped = os.path.join(os.path.dirname(exported), "reference-remapped.wav")
    status, _ = reference(args.reference, "render", args.plugin, signal, remapped, REFERENCE_BLOCK,
                          *[f"{i}={(low * low if i == 0 else v)!r}" for i, v in settings.items()])
    if status == 0 and reference(args.reference, "compare", remapped, exported, bus)[0] == 0:
        say(f"Ardour's export equals a render with the low cut set to {low * low!r}, the square of {low!r}: "
            f"the plug-in reported the stored low cut to the saved session, not the host value")


# ---------------------------------------------------------------- Qtractor

def check_qtractor(args):
    scanners = sorted(glob.glob("/usr/lib/*/qtractor/qtractor_plugin_scan") +
                      glob.glob("/usr/lib/qtractor/qtractor_plugin_scan"))
    if not scanners:
        return host_missing("Qtractor", "qtractor", ["qtractor_plugin_scan"])
    work = Workspace(args.work, args.plugin)
    status, out = work.run([scanners[0]], 30, stdin=f"VST:{work.plugin}\n")
    lines = [l for l in out.splitlines() if l.startswith("VST|")]
    expect(len(lines) == 1, f"Qtractor's scanner (exit {status}) reported {len(lines)} plug-ins:\n{out}")
    say(f"Qtractor's scanner: {lines[0]}")
    # type|name|audio in:out|MIDI in:out|controls in:out|flags|file|index|unique id
    fields = lines[0].split("|")
    expect(len(fields) == 9, f"Qtractor's scanner: {len(fields)} fields, expected 9")
    count = len(EDITIONS[args.edition]["names"])
    for what, got, want in (("name", fields[1], NAME), ("audio in:out", fields[2], "2:2"),
                            ("MIDI in:out", fields[3], "0:0"), ("controls in:out", fields[4], f"{count}:0"),
                            ("file", fields[6], work.plugin)):
        expect(got == want, f"Qtractor's scanner: {what} is {got!r}, expected {want!r}")
    expect(int(fields[8], 16) == UNIQUE_ID, f"Qtractor's scanner: unique id {fields[8]}, expected {UNIQUE_ID}")
    return 0


# ---------------------------------------------------------------- MusE

MUSE_VST = 16  # muse_plugin_scan's type flag for Linux VST2


def check_muse(args):
    scanner = shutil.which("muse_plugin_scan")
    if not scanner:
        return host_missing("MusE", "muse", ["muse_plugin_scan"])
    work = Workspace(args.work, args.plugin)
    listing = work.path("muse.xml")
    open(listing, "w").close()
    status, out = work.run([scanner, "-t", str(MUSE_VST), "-f", work.plugin, "-o", listing, "-p"], 30)
    expect(status == 0, f"MusE's scanner exited {status}:\n{out}")
    plugins = ET.parse(listing).getroot().findall("plugin")
    expect(len(plugins) == 1, f"MusE's scanner listed {len(plugins)} plug-ins:\n{open(listing).read()}")
    plugin = plugins[0]

    def field(tag):
        return (plugin.findtext(tag) or "").strip()

    ports = [p.get("name") for p in plugin.findall("port") if p.get("name")]
    say(f"MusE's scanner: name {field('name')}, maker {field('maker')}, uniqueID {field('uniqueID')}, "
        f"inports {field('inports')}, outports {field('outports')}, ctlInports {field('ctlInports')}, "
        f"controls {ports}")
    names = EDITIONS[args.edition]["names"]
    for tag, want in (("name", NAME), ("maker", VENDOR), ("uniqueID", str(UNIQUE_ID)), ("inports", "2"),
                      ("outports", "2"), ("ctlInports", str(len(names)))):
        expect(field(tag) == want, f"MusE's scanner: {tag} is {field(tag)!r}, expected {want!r}")
    expect(ports == names, f"MusE's scanner: controls {ports}, expected {names}")
    return 0


def run_check(check, args):
    """The exit status of a check: 0, 1 after saying why it failed, or what
    the check returned (77 when its host is missing)."""
    try:
        return check(args)
    except CheckFailed as failure:
        say(f"FAILED: {failure}")
        return 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("host", choices=("ardour", "qtractor", "muse"))
    parser.add_argument("--edition", type=int, choices=sorted(EDITIONS), required=True)
    parser.add_argument("--plugin", required=True, help="the built library")
    parser.add_argument("--work", required=True, help="a folder of this run's own; emptied first")
    parser.add_argument("--reference", help="the hosts_reference program (ardour)")
    parser.add_argument("--session-script", help="ardour_session.lua (ardour)")
    args = parser.parse_args()
    if args.host == "ardour" and not (args.reference and args.session_script):
        parser.error("ardour needs --reference and --session-script")
    args.plugin = os.path.abspath(args.plugin)
    if not os.path.isfile(args.plugin):
        parser.error(f"no plug-in at {args.plugin}")
    check = {"ardour": check_ardour, "qtractor": check_qtractor, "muse": check_muse}[args.host]
    return run_check(check, args)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Ardour loads one edition's VST3 bundle.

  ardour_vst3_check.py --edition N --bundle DIR.vst3 --vst2 LIB --work DIR
                       --reference BIN --session-script LUA

Ardour's VST3 scanner scans the bundle and its record (name, vendor, class
id, bus counts) is checked. A headless Ardour session with one stereo track
carrying the plug-in sets every parameter away from its default and is
saved at once, with no wait for the engine to run; the component state in
the saved session must already hold the new values. Ardour's exporter then
renders the test signal from the saved session, which must equal the VST2
build of the same edition rendered through our host library, taken through
the model of Ardour's mix bus, sample for sample.

Shares its workspace, session editing, export retries and bus models with
host_check.py (the VST2 checks). A missing Ardour fails the check when
CI=true and skips it (exit 77) otherwise.
"""
import argparse
import base64
import os
import re
import shutil
import struct
import sys
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import host_check as hc  # noqa: E402

ARDOUR_VST3_SCANNER = hc.ARDOUR_LIB + "/ardour-vst3-scanner"


def class_id(edition):
    """The class id as Ardour prints it, worked out from the rules rather
    than taken from the plug-in: edition 1 carries the id derived from the
    VST2 identity ("VST", the unique id in eight hex digits, the lower-case
    name padded to nine bytes), the others spell LumenoV3EditionN."""
    if edition == 1:
        return ("VST".encode().hex() + f"{hc.UNIQUE_ID:08X}" + hc.NAME.lower().encode().ljust(9, b"\0").hex()).upper()
    return f"LumenoV3Edition{edition}".encode().hex().upper()


class Vst3Workspace(hc.Workspace):
    """A fresh folder with a copy of the bundle in a private VST3 folder."""

    def __init__(self, root, bundle):
        root = os.path.abspath(root)
        hc.expect(os.path.basename(root).startswith("ardour-vst3-"), f"refusing to use {root} as a work folder")
        shutil.rmtree(root, ignore_errors=True)
        self.root = root
        for sub in ("vst3", "vst", "lv2", "home", "config", "cache", "data"):
            os.makedirs(os.path.join(root, sub))
        self.bundle = os.path.join(root, "vst3", os.path.basename(bundle))
        shutil.copytree(bundle, self.bundle)
        # Ardour takes a cached scan as stale unless the module is older.
        then = time.time() - 60
        for folder, _, files in os.walk(self.bundle):
            for entry in files + [""]:
                os.utime(os.path.join(folder, entry), (then, then))
        self.plugin = self.bundle
        self.env = {k: v for k, v in os.environ.items() if k not in hc.FOREIGN_ENV}
        self.env.update(HOME=self.path("home"), XDG_CONFIG_HOME=self.path("config"),
                        XDG_CACHE_HOME=self.path("cache"), XDG_DATA_HOME=self.path("data"),
                        VST3_PATH=self.path("vst3"), LXVST_PATH=self.path("vst"), LV2_PATH=self.path("lv2"))


def scan(work, edition):
    status, out = work.run([ARDOUR_VST3_SCANNER, "-f", "-v", work.bundle], 30,
                           extra_env={"LD_LIBRARY_PATH": hc.ARDOUR_LIB})
    line = next((l.strip() for l in out.splitlines() if "<VST3Info " in l), None)
    hc.expect(line, f"Ardour's VST3 scanner recorded nothing (exit {status}):\n{out}")
    hc.say(f"Ardour's VST3 scanner: {line}")
    info = hc.attributes(line)
    for key, want in (("uid", class_id(edition)), ("name", hc.NAME), ("vendor", hc.VENDOR), ("category", "Fx"),
                      ("n_inputs", "2"), ("n_outputs", "2"), ("n_aux_inputs", "0"), ("n_aux_outputs", "0"),
                      ("n_midi_inputs", "0"), ("n_midi_outputs", "0")):
        hc.expect(info.get(key) == want, f"Ardour's VST3 scanner: {key} is {info.get(key)!r}, expected {want!r}")
    hc.expect(status == 0, f"Ardour's VST3 scanner exited {status}:\n{out}")


def session(work, script, edition, session_dir, name):
    settings = hc.EDITIONS[edition]["settings"]
    uid = class_id(edition)
    # The session script saves right after the last change, with no engine
    # cycle in between: the saved state must hold it already.
    facts = hc.run_session_script(work, script, session_dir, name, "VST3:" + uid, settings)
    cached = [c.split("|") for c in facts.get("cached", [])]
    hc.expect(len(cached) == 1 and cached[0][:5] == [hc.NAME, hc.VENDOR, uid, "2", "2"],
              f"Ardour's plug-in list should hold this bundle alone, holds {facts.get('cached')}")
    instance = facts["instance"][0].split("|")
    want = [hc.NAME, hc.VENDOR, uid, str(len(hc.EDITIONS[edition]["names"]))]
    hc.expect(instance == want, f"Ardour's instance reports {instance}, expected {want}")
    read_back = dict(s.split("|") for s in facts.get("set", []))
    hc.expect(len(read_back) == len(settings), f"Ardour set {sorted(read_back)} of {sorted(settings)}")
    hc.say("Ardour set " + ", ".join(f"{i}={v!r} (reads back {read_back[str(i)]})" for i, v in settings.items()))


def saved_component_values(session_file, edition):
    """The host values in the component state Ardour saved: our record
    ("LMV3", version, edition, count, floats) inside Ardour's container."""
    node = ET.parse(session_file).getroot().find(".//Processor[@type='vst3']/vst3/chunk")
    hc.expect(node is not None and node.text, "the saved session holds no VST3 state")
    blob = base64.b64decode(node.text)
    at = blob.find(b"LMV3")
    hc.expect(at >= 0, f"no component state in Ardour's saved container ({len(blob)} bytes)")
    version, number, count = struct.unpack_from("<III", blob, at + 4)
    hc.expect((version, number) == (1, edition), f"saved state: version {version}, edition {number}")
    return list(struct.unpack_from(f"<{count}f", blob, at + 16))


def check(args):
    missing = [p for p in (ARDOUR_VST3_SCANNER,) if not os.access(p, os.X_OK)]
    missing += [p for p in ("ardour7-lua", "ardour7-export") if not shutil.which(p)]
    if missing:
        return hc.host_missing("Ardour", "ardour", missing)
    work = Vst3Workspace(args.work, args.bundle)
    scan(work, args.edition)

    name = "lumeno"
    session_dir = work.path(name)
    session(work, os.path.abspath(args.session_script), args.edition, session_dir, name)
    session_file = os.path.join(session_dir, name + ".ardour")
    settings = hc.EDITIONS[args.edition]["settings"]
    saved = saved_component_values(session_file, args.edition)
    hc.say(f"saved component state: {saved}")
    hc.expect(saved == [settings[i] for i in range(len(saved))] and len(saved) == len(settings),
              f"the state saved right after the changes holds {saved}, not the values set {settings}")

    audio = os.path.join(session_dir, "interchange", name, "audiofiles")
    signal = work.path("signal.wav")
    channels = [os.path.join(audio, "signal-L.wav"), os.path.join(audio, "signal-R.wav")]
    status, out = hc.reference(args.reference, "signal", signal, *channels)
    made = re.fullmatch(rf"(\d+) frames at {hc.RATE} Hz", out)
    hc.expect(status == 0 and made, f"could not write the test signal: {out}")
    hc.put_signal_on_track(session_file, int(made[1]), channels)

    ours = work.path("reference.wav")
    status, out = hc.reference(args.reference, "render", args.vst2, signal, ours, hc.REFERENCE_BLOCK,
                               *[f"{i}={v!r}" for i, v in settings.items()])
    hc.expect(status == 0, f"the VST2 reference render failed: {out}")

    failed = []
    for tag, denormal_model, bus, what in hc.ARDOUR_EXPORTS:
        hc.set_denormal_model(work, denormal_model)
        label = f"Ardour's export of the VST3 plug-in, {what}, against the VST2 build in our host in blocks " \
                f"of {hc.REFERENCE_BLOCK} through a {bus} bus"
        if not hc.ardour_export_matches(args, work, session_dir, name, tag, ours, bus, label):
            failed.append(tag)
    hc.expect(not failed, f"Ardour's render of the VST3 plug-in differs from the VST2 build's ({', '.join(failed)})")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--edition", type=int, choices=sorted(hc.EDITIONS), required=True)
    parser.add_argument("--bundle", required=True, help="the built Lumeno-editionN.vst3 folder")
    parser.add_argument("--vst2", required=True, help="the same edition's built VST2 library")
    parser.add_argument("--work", required=True, help="a folder of this run's own; emptied first")
    parser.add_argument("--reference", required=True, help="the hosts_reference program")
    parser.add_argument("--session-script", required=True, help="tests/hosts/ardour_session.lua")
    args = parser.parse_args()
    for what in (args.bundle,):
        if not os.path.isdir(what):
            parser.error(f"no bundle at {what}")
    args.bundle = os.path.abspath(args.bundle)
    return hc.run_check(check, args)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Debian's LV2 hosts render one edition's bundle bit for bit like the VST2 build.

  lv2_hosts.py HOST --edition N --bundle DIR --vst2 LIB --reference BIN --work DIR
               [--jack-pass BIN] [--session-script LUA]

HOST is one of lv2apply, lv2file, lv2proc, ecasound, gstreamer, jalv, ardour.
The host renders the test signal of hosts_reference through the bundle with
every control away from its default (by symbol; ecasound by position,
Ardour by number); hosts_reference renders the same signal with the same
host values through the VST2 build (LIB) with our host library; the two
must be equal sample for sample, after the host's own handling of the
samples is modelled:

  ecasound  computes with flush-to-zero: a subnormal sample comes out as a
            zero of its sign
  ardour    its mix bus, as in the VST2 check (host_check.py); the session
            is saved, and the exporter renders from the reopened session
  jalv      runs on a private dummy JACK server; lv2_jack_pass plays the
            signal into it and records its outputs sample-aligned

Each run works in a fresh DIR (HOME, XDG folders, LV2_PATH holding only the
bundle under test). A host that is not installed fails the check when
CI=true and skips it (exit 77) otherwise.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts"))
import host_check  # noqa: E402
from host_check import expect, say  # noqa: E402

RATE = host_check.RATE
REFERENCE_BLOCK = host_check.REFERENCE_BLOCK
STEP_SECONDS = 60

# The control ports of each edition in index order, by symbol; the values a
# render sets are host_check's VST2 settings, index for index.
SYMBOLS = {
    1: ["low_cut", "high_cut", "strength"],
    2: ["low_cut", "low_gain", "high_cut", "high_gain", "strength", "output"],
    3: ["low_cut", "low_gain", "high_cut", "high_gain", "strength", "output"],
}
AUDIO_PORTS = ["in_l", "in_r", "out_l", "out_r"]
VENDOR = host_check.VENDOR

# The Debian package of each host, and the programs the check runs.
HOSTS = {
    "lv2apply": ("lilv-utils", ["lv2apply"]),
    "lv2file": ("lv2file", ["lv2file"]),
    "lv2proc": ("lv2proc", ["lv2proc"]),
    "ecasound": ("ecasound", ["ecasound"]),
    "gstreamer": ("gstreamer1.0-tools gstreamer1.0-plugins-bad gstreamer1.0-plugins-good",
                  ["gst-launch-1.0", "gst-inspect-1.0"]),
    "jalv": ("jalv jackd2", ["jalv", "jackd", "jack_wait"]),
    "ardour": ("ardour", ["ardour7-lua", "ardour7-export"]),
}


def uri_of(edition):
    return f"urn:quorrel:lumeno:edition{edition}"


def controls(edition):
    """(symbol, host value) in index order."""
    settings = host_check.EDITIONS[edition]["settings"]
    return [(symbol, settings[i]) for i, symbol in enumerate(SYMBOLS[edition])]


def reference(args, *more):
    return host_check.reference(args.reference, *more)


def compare(args, expected, actual, model="exact"):
    status, verdict = reference(args, "compare", expected, actual, model)
    return status == 0, verdict


# ---------------------------------------------------------------- the hosts

def render_lv2apply(args, work, signal_wav, out):
    command = ["lv2apply", "-i", signal_wav, "-o", out]
    for symbol, value in controls(args.edition):
        command += ["-c", symbol, repr(value)]
    return work.run(command + [uri_of(args.edition)], STEP_SECONDS)


def render_lv2file(args, work, signal_wav, out):
    command = ["lv2file", "--ignore-clipping", "-i", signal_wav, "-o", out]
    for symbol, value in controls(args.edition):
        command += ["-p", f"{symbol}:{value!r}"]
    return work.run(command + [uri_of(args.edition)], STEP_SECONDS)


def render_lv2proc(args, work, signal_wav, out):
    command = ["lv2proc", "-i", signal_wav, "-o", out]
    for symbol, value in controls(args.edition):
        command += ["-c", f"{symbol}:{value!r}"]
    return work.run(command + [uri_of(args.edition)], STEP_SECONDS)


def render_ecasound(args, work, signal_wav, out):
    values = ",".join(repr(v) for _, v in controls(args.edition))
    return work.run(["ecasound", "-q", f"-f:f32_le,2,{RATE}", "-i", signal_wav, "-o", out,
                     f"-elv2:{uri_of(args.edition)},{values}"], STEP_SECONDS)


def gst_element(uri):
    """GStreamer's element name for a plug-in: the URI without its scheme's
    slashes, every character outside A-Za-z0-9+- made a dash."""
    return re.sub(r"[^A-Za-z0-9+-]", "-", re.sub(r"^[a-z]+://", "", uri))


def render_gstreamer(args, work, signal_wav, out):
    element = gst_element(uri_of(args.edition))
    status, listing = work.run(["gst-inspect-1.0", element], STEP_SECONDS)
    expect(status == 0, f"GStreamer offers no element {element} (exit {status}):\n{listing}")
    properties = [f"{symbol.replace('_', '-')}={value!r}" for symbol, value in controls(args.edition)]
    return work.run(["gst-launch-1.0", "-q", "filesrc", f"location={signal_wav}", "!", "wavparse", "!",
                     "audioconvert", "!", element] + properties +
                    ["!", "audioconvert", "!", "audio/x-raw,format=F32LE", "!", "wavenc", "!", "filesink",
                     f"location={out}"], STEP_SECONDS)


JACK_PERIOD = 1024


def render_jalv(args, work, signal_wav, out):
    server = f"lumeno-lv2-{args.edition}-{os.getpid()}"
    env = dict(work.env, JACK_DEFAULT_SERVER=server, JACK_NO_AUDIO_RESERVATION="1")
    client = "lumeno-lv2"
    jackd_log = open(work.path("jackd.log"), "w")
    jalv_log = open(work.path("jalv.log"), "w")
    # Synchronous: a cycle ends when the whole graph has run it, however
    # slowly (up to -t milliseconds), so a busy machine delays the render
    # instead of dropping a cycle. In the foreground, timeout hands the one SIGTERM it gets on to jackd
    # alone (otherwise it signals its process group too): a JACK server
    # that gets a second signal is left registered in /dev/shm.
    jackd = subprocess.Popen(["timeout", "--foreground", "300", "jackd", "-r", "-S", "-n", server, "-t", "5000",
                              "-d", "dummy", "-r", str(RATE), "-p", str(JACK_PERIOD)],
                             env=env, cwd=work.root, stdout=jackd_log, stderr=subprocess.STDOUT)
    jalv = None
    try:
        status, text = work.run(["jack_wait", "-w", "-t", "20"], 30, extra_env=env)
        expect(status == 0, f"the JACK server {server} did not start: {text}\n{read(work.path('jackd.log'))}")
        # Unbuffered, so that its prompt shows as soon as it is printed.
        command = ["timeout", "120", "stdbuf", "-o0", "jalv", "-x", "-n", client]
        for symbol, value in controls(args.edition):
            command += ["-c", f"{symbol}={value!r}"]
        # jalv runs until its standard input ends.
        jalv = subprocess.Popen(command + [uri_of(args.edition)], env=env, cwd=work.root,
                                stdin=subprocess.PIPE, stdout=jalv_log, stderr=subprocess.STDOUT)
        # jalv prompts for commands once its JACK client is active: a signal
        # played before that would reach a plug-in that is not running yet.
        waited = 0.0
        while not read(work.path("jalv.log")).endswith("\n> "):
            expect(jalv.poll() is None, f"jalv exited {jalv.returncode}:\n{read(work.path('jalv.log'))}")
            expect(waited < 60, f"jalv did not start within 60 s:\n{read(work.path('jalv.log'))}")
            time.sleep(0.05)
            waited += 0.05
        status, text = work.run([args.jack_pass, signal_wav, out, client] + AUDIO_PORTS + ["60"], 90,
                                extra_env=env)
        jalv.stdin.close()
        jalv_status = jalv.wait(timeout=60)
        jalv = None
        jalv_log.flush()
        said = read(work.path("jalv.log"))
        expect(status == 0, f"lv2_jack_pass failed (exit {status}): {text}\njalv said:\n{said}")
        expect(jalv_status == 0, f"jalv exited {jalv_status}:\n{said}")
        say(f"jalv: {host_check.tail(said, 4)}")
        return status, text
    finally:
        if jalv is not None:
            jalv.stdin.close()
            try:
                jalv.wait(timeout=30)
            except subprocess.TimeoutExpired:
                jalv.kill()
                jalv.wait()
        jackd.send_signal(signal.SIGTERM)
        try:
            jackd.wait(timeout=60)
        except subprocess.TimeoutExpired:
            say("jackd did not stop within 60 s")
        jackd_log.close()
        jalv_log.close()


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


# ---------------------------------------------------------------- Ardour

def ardour_session(args, work, session_dir, name):
    settings = host_check.EDITIONS[args.edition]["settings"]
    uri = uri_of(args.edition)
    facts = host_check.run_session_script(work, os.path.abspath(args.session_script), session_dir, name,
                                          f"LV2:{uri}", settings)
    ours = [c.split("|") for c in facts.get("cached", []) if c.split("|")[2] == uri]
    expect(len(ours) == 1, f"Ardour's plug-in list should hold {uri} once: {facts.get('cached')}")
    want = [f"Lumeno edition {args.edition}", VENDOR, uri, "2", "2"]
    expect(ours[0][:5] == want, f"Ardour's plug-in list: {ours[0]}, expected {want}")
    instance = facts["instance"][0].split("|")
    # Ardour counts every port of an LV2 plug-in as a parameter.
    want = want[:3] + [str(len(AUDIO_PORTS) + len(SYMBOLS[args.edition]))]
    expect(instance == want, f"Ardour's instance reports {instance}, expected {want}")
    read_back = dict(s.split("|") for s in facts.get("set", []))
    expect(len(read_back) == len(settings), f"Ardour set {sorted(read_back)} of {sorted(settings)}")
    for i, v in settings.items():
        expect(float(read_back[str(i)]) == v, f"Ardour reads control {i} back as {read_back[str(i)]}, set {v!r}")


def saved_ports(session_file):
    """The control values the saved session holds, by symbol."""
    ports = ET.parse(session_file).getroot().findall(".//Processor[@type='lv2']/lv2/Port")
    return {p.get("symbol"): float(p.get("value")) for p in ports}


def check_ardour(args, work, signal_wav, ours):
    expect(args.session_script, "ardour needs --session-script")
    name = "lumeno"
    session_dir = work.path(name)
    ardour_session(args, work, session_dir, name)
    session_file = os.path.join(session_dir, name + ".ardour")
    saved = saved_ports(session_file)
    say(f"saved session controls: {saved}")
    expect(saved == dict(controls(args.edition)),
           f"the saved session holds {saved}, expected {dict(controls(args.edition))}")
    audio = os.path.join(session_dir, "interchange", name, "audiofiles")
    channels = [os.path.join(audio, "signal-L.wav"), os.path.join(audio, "signal-R.wav")]
    status, out = reference(args, "signal", work.path("ardour-signal.wav"), *channels)
    made = re.fullmatch(rf"(\d+) frames at {RATE} Hz", out)
    expect(status == 0 and made, f"could not write the test signal: {out}")
    host_check.put_signal_on_track(session_file, int(made[1]), channels)

    failed = []
    for tag, denormal_model, bus, what in host_check.ARDOUR_EXPORTS:
        host_check.set_denormal_model(work, denormal_model)
        label = f"Ardour's export, {what}, against the VST2 build in our host through a {bus} bus"
        if not host_check.ardour_export_matches(args, work, session_dir, name, tag, ours, bus, label):
            failed.append(tag)
    expect(not failed, f"Ardour's render differs from the VST2 build's ({', '.join(failed)})")


# ---------------------------------------------------------------- main

RENDERS = {
    "lv2apply": (render_lv2apply, "exact"),
    "lv2file": (render_lv2file, "exact"),
    "lv2proc": (render_lv2proc, "exact"),
    "ecasound": (render_ecasound, "flushed"),
    "gstreamer": (render_gstreamer, "exact"),
    "jalv": (render_jalv, "exact"),
}


def check(args):
    package, programs = HOSTS[args.host]
    missing = [p for p in programs if not shutil.which(p)]
    if args.host == "jalv" and not args.jack_pass:
        missing.append("lv2_jack_pass (built with libjack-jackd2-dev)")
        package += " libjack-jackd2-dev"
    if missing:
        return host_check.host_missing(args.host, package, missing)
    work = host_check.Workspace(args.work)
    bundle = work.path("lv2", os.path.basename(args.bundle.rstrip("/")))
    shutil.copytree(args.bundle, bundle)
    for entry in [bundle] + [os.path.join(bundle, f) for f in os.listdir(bundle)]:
        host_check.make_older(entry)
    work.env["GST_REGISTRY"] = work.path("cache", "gstreamer-registry.bin")

    signal_wav = work.path("signal.wav")
    status, out = reference(args, "signal", signal_wav, work.path("signal-L.wav"), work.path("signal-R.wav"))
    expect(status == 0, f"could not write the test signal: {out}")
    ours = work.path("reference.wav")
    settings = [f"{i}={v!r}" for i, v in host_check.EDITIONS[args.edition]["settings"].items()]
    status, out = reference(args, "render", args.vst2, signal_wav, ours, REFERENCE_BLOCK, *settings)
    expect(status == 0, f"the reference render failed: {out}")

    if args.host == "ardour":
        check_ardour(args, work, signal_wav, ours)
        return 0
    render, model = RENDERS[args.host]
    rendered = work.path(f"{args.host}.wav")
    status, out = render(args, work, signal_wav, rendered)
    expect(status == 0 and os.path.isfile(rendered), f"{args.host} failed (exit {status}):\n{out}")
    same, verdict = compare(args, ours, rendered, model)
    say(f"{args.host} against the VST2 build in our host ({model}): {verdict}")
    expect(same, f"{args.host}'s render differs from the VST2 build's")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("host", choices=sorted(HOSTS))
    parser.add_argument("--edition", type=int, choices=sorted(SYMBOLS), required=True)
    parser.add_argument("--bundle", required=True, help="the built lumeno-editionN.lv2 folder")
    parser.add_argument("--vst2", required=True, help="the same edition's VST2 library")
    parser.add_argument("--reference", required=True, help="the hosts_reference program")
    parser.add_argument("--work", required=True, help="a folder of this run's own (lv2-...); emptied first")
    parser.add_argument("--jack-pass", help="the lv2_jack_pass program (jalv)")
    parser.add_argument("--session-script", help="tests/hosts/ardour_session.lua (ardour)")
    args = parser.parse_args()
    for path in (args.bundle, args.vst2, args.reference):
        if not os.path.exists(path):
            parser.error(f"no such file: {path}")
    return host_check.run_check(check, args)


if __name__ == "__main__":
    sys.exit(main())

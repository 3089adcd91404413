#!/usr/bin/env python3
"""The soak: a long headless run of generated random play, sampled, and judged (docs/soak.md).

    soak.py --game DRIVESIM --minutes 120 --seed 1 [--work DIR] [--s3rver BIN] [--json FILE]

It writes the script (generate.py), starts the local object store and the identity stand-in of
the remote-configuration peer tests when an s3rver is given (tests/remote/peer/remote_peer.py),
runs the game headless on a fresh data directory, and then checks:

- the run ended by the script's own `quit` with status 0 (no crash, no failed check);
- no error was logged but those the game logs by design (EXPECTED_ERRORS);
- resident memory grew by less than 5 % from the first sample at or after the warm-up (ten
  simulated minutes; --warmup) to the largest one after it;
- the allocator's bytes in use (heapKb) in the menu, sampled at every arrival there, grew by
  less than 5 % from the baseline (the first arrival after the warm-up) to the largest one;
- the engine's counts in the menu at the end are those in the menu at the start (entities,
  components, bodies, colliders, frame tasks, voices, audio sources), and no count sampled in a
  game grows from the first half of the run to the second beyond the spread of the first half.

Exit status 0 when every check held, 1 otherwise (the reasons printed), 77 when an s3rver was
asked for and is not installed (outside CI).
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "remote", "peer"))

import generate  # noqa: E402

# Errors the game logs by design in this play, each with why. Every other error fails the soak.
EXPECTED_ERRORS = [
    # The checkpoint circuit, at every lap: passing the last gate asks for the gate after it, which
    # does not exist, and the circuit logs that before it starts again from the first
    # (src/modes/Checkpoints.cpp; e2e.world.checkpoint_lap expects it once a lap).
    # The log file names the object after the text: " (Checkpoints)".
    r"^Se ha intentado activar el checkpoint con indice \d+ pero no existe( \(Checkpoints\))?$",
]
# Nothing else: a run against the local store with a complete remote file logs no error, and
# neither does any screen of the play.
COUNTS = ["entities", "components", "bodies", "colliders", "frameTasks", "voices", "audioSources"]


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2.0


def log_entries(path):
    """(frame, level, text) of each entry of a --log-file."""
    out = []
    if not os.path.exists(path):
        return out
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"(\d+) (debug|info|warning|error) (.*)", line.rstrip("\n"))
            if m:
                out.append((int(m.group(1)), m.group(2), m.group(3)))
            elif out:
                out[-1] = (out[-1][0], out[-1][1], out[-1][2] + "\n" + line.rstrip("\n"))
    return out


def unexpected_errors(entries):
    return [(frame, text) for frame, level, text in entries
            if level == "error" and not any(re.search(p, text) for p in EXPECTED_ERRORS)]


def judge(samples, status, ended_by, entries, warmup=600.0, rss_limit=0.05, heap_limit=0.05):
    """The reasons the soak failed (empty: it passed) and the figures."""
    problems = []
    if status != 0:
        problems.append("the game ended with status %d (%s)" % (status, ended_by))
    elif ended_by != "quit":
        problems.append("the run ended by %s, not by the script's quit" % ended_by)
    errors = unexpected_errors(entries)
    for frame, text in errors[:20]:
        problems.append("unexpected error at frame %d: %s" % (frame, text[:300]))
    every = [s for s in samples if s.get("kind") == "every"]
    figures = {"samples": len(every), "errors": len(errors),
               "warnings": sum(1 for e in entries if e[1] == "warning"),
               "triesFailed": sum(1 for e in entries if e[1] == "warning" and e[2].startswith("Script: try:"))}
    settled = [s for s in every if s["simulatedSeconds"] + 1e-6 >= warmup]
    if len(settled) < 2:
        problems.append("fewer than two samples after the warm-up of %g s: nothing to compare" % warmup)
    if settled:
        base = settled[0]["engine"]["rssKb"]
        later = [s["engine"]["rssKb"] for s in settled[1:]]
        peak = max(later) if later else base
        figures["rssFirstKb"] = base
        figures["rssPeakAfterKb"] = peak
        figures["rssLastKb"] = every[-1]["engine"]["rssKb"]
        figures["rssGrowth"] = (peak - base) / base if base > 0 else None
        if base <= 0:
            problems.append("resident memory could not be read")
        elif later and (peak - base) / base >= rss_limit:
            problems.append("resident memory grew %.1f %% after the first sample (%d kB to %d kB)"
                            % (100.0 * (peak - base) / base, base, peak))
    # The allocator's bytes in use, in the one state the run keeps coming back to: the menu. It
    # keeps no high-water mark, so it grows only with what is kept.
    menus = [s for s in samples if s.get("kind", "").startswith("menu")]
    start = next((i for i, s in enumerate(menus) if s["kind"] == "menu-first"), None)
    if start is not None and menus[start]["engine"].get("heapKb", -1) > 0:
        base = menus[start]["engine"]["heapKb"]
        peak = max(s["engine"]["heapKb"] for s in menus[start:])
        figures["menuHeapFirstKb"] = base
        figures["menuHeapPeakKb"] = peak
        figures["menuHeapLastKb"] = menus[-1]["engine"]["heapKb"]
        figures["menuHeapGrowth"] = (peak - base) / base
        if (peak - base) / base >= heap_limit:
            problems.append("the heap in the menu grew %.1f %% (%d kB to %d kB)" % (100.0 * (peak - base) / base, base, peak))
    first = next((s for s in samples if s.get("kind") == "menu-first"), None)
    last = next((s for s in samples if s.get("kind") == "menu-last"), None)
    if first is None or last is None:
        problems.append("the menu samples at the start and the end are missing")
    else:
        figures["menuFirst"] = {k: first["engine"][k] for k in COUNTS}
        figures["menuLast"] = {k: last["engine"][k] for k in COUNTS}
        for k in COUNTS:
            if last["engine"][k] != first["engine"][k]:
                problems.append("%s in the menu: %s at the start, %s at the end" % (k, first["engine"][k], last["engine"][k]))
    # In a game the counts follow what is loaded and driven (crashed props are bodies until the
    # queue lets them rest); a leak shows, over samples of the same scenes from several games, as
    # a second half wholly above the first and well above it in the middle.
    by_scenes = {}
    for s in every:
        by_scenes.setdefault(tuple(s["scenes"]), []).append(s)
    for scenes, group in by_scenes.items():
        if len(group) < 6:
            continue
        half = len(group) // 2
        for k in COUNTS:
            a = [s["engine"][k] for s in group[:half]]
            b = [s["engine"][k] for s in group[half:]]
            if min(b) > max(a) and median(b) > median(a) + max(10, 0.2 * median(a)):
                problems.append("%s grows with %s loaded: %s, then %s" % (k, "+".join(scenes), a, b))
    return problems, figures


def run(args):
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    samples_path = os.path.join(work, "samples.jsonl")
    script_path = os.path.join(work, "soak.txt")
    store = args.s3rver is not None
    g = generate.Generator(args.seed, args.minutes, samples_path, args.every, remote=store)
    with open(script_path, "w") as f:
        f.write(g.generate())
    command = [args.game, "--headless", "--data-dir", os.path.join(work, "data"), "--timezone", "+9",
               "--script", script_path, "--report", os.path.join(work, "report.json"),
               "--log-file", os.path.join(work, "log.txt")]
    env = dict(os.environ)
    peers = None
    if store:
        import remote_peer as rp
        if not os.access(args.s3rver, os.X_OK):
            message = "s3rver is not installed at %s (scripts/setup --test-peers installs it)" % args.s3rver
            if os.environ.get("CI"):
                print("soak: FAILED: " + message)
                return 1
            print("soak: SKIPPED: " + message)
            return 77
        env["DRIVESIM_DEPOT_PASSWORD"] = rp.PASSWORD
        content = os.path.join(work, "content")
        rp.make_variant_content(os.path.join(ROOT, "content"), content, args.game, env)
        peers = rp.Peers(args.s3rver)
        s3 = peers.s3(work, {rp.OBJECT: rp.GOOD_FILE})
        identity = peers.identity()
        # --development: the store is plain http on loopback (docs/remote.md).
        command += ["--development", "--content", content, "--remote-endpoint", s3.url, "--identity-endpoint", identity.url]
    started = time.monotonic()
    try:
        done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              errors="replace", timeout=args.timeout)
        output, status = done.stdout, done.returncode
        # The GETs that brought the whole file (the PUT that stored it answers with no body).
        fetched = s3.answered(rp.OBJECT, 200, len(rp.GOOD_FILE)) if store else None
    except subprocess.TimeoutExpired as e:
        output, status = (e.stdout or "") if isinstance(e.stdout, str) else "", -1
        fetched = None
    finally:
        if peers:
            peers.stop()
    wall = time.monotonic() - started
    m = re.search(r"ended by (.*)$", output, re.M)
    ended_by = m.group(1).strip() if m else "a time-out of the soak after %d s" % args.timeout
    samples = []
    if os.path.exists(samples_path):
        with open(samples_path) as f:
            samples = [json.loads(line) for line in f if line.strip()]
    entries = log_entries(os.path.join(work, "log.txt"))
    problems, figures = judge(samples, status, ended_by, entries, args.warmup, args.rss_limit, args.heap_limit)
    figures.update({"seed": args.seed, "minutes": args.minutes, "wallSeconds": round(wall, 1),
                    "episodes": dict(sorted(g.counts.items()))})
    if store:
        figures["remoteFetchesServed"] = fetched
        if not fetched:
            problems.append("the local store served no remote file")
    report = {}
    if os.path.exists(os.path.join(work, "report.json")):
        with open(os.path.join(work, "report.json")) as f:
            report = json.load(f)
    figures["simulatedSeconds"] = report.get("simulatedSeconds")
    figures["frames"] = report.get("frames")
    if report.get("remote"):
        figures["remoteRequests"] = report["remote"].get("requests")
        if store and fetched is not None and fetched < (figures["remoteRequests"] or 0):
            problems.append("the local store served the remote file %d times for %d requests" % (fetched, figures["remoteRequests"]))
    print("soak: seed %d, %g simulated minutes, %.1f s of wall time" % (args.seed, args.minutes, wall))
    print("  %-10s %-8s %-7s %-8s %-8s %-6s %-9s %-10s %-6s %s" % ("minute", "rss kB", "growth", "heap kB", "entities",
                                                                  "bodies", "colliders", "frameTasks", "voices", "scenes"))
    base = figures.get("rssFirstKb")
    for s in samples:
        if s.get("kind") == "menu":
            continue  # in the JSON (--json), not in the table
        e = s["engine"]
        label = "%.0f" % (s["simulatedSeconds"] / 60.0) if s.get("kind") == "every" else s.get("kind")
        growth = "%+.1f%%" % (100.0 * (e["rssKb"] - base) / base) if base else "-"
        print("  %-10s %-8d %-7s %-8d %-8d %-6d %-9d %-10d %-6d %s" % (label, e["rssKb"], growth, e.get("heapKb", -1),
                                                                       e["entities"], e["bodies"], e["colliders"],
                                                                       e["frameTasks"], e["voices"],
                                                                       ",".join(s["scenes"][1:])))
    print("  episodes: " + ", ".join("%s %d" % kv for kv in figures["episodes"].items()))
    if "menuHeapFirstKb" in figures:
        print("  heap in the menu: %d kB at the baseline, %d kB at most after it (%+.1f %%), %d kB at the end" % (
            figures["menuHeapFirstKb"], figures["menuHeapPeakKb"], 100.0 * figures["menuHeapGrowth"],
            figures["menuHeapLastKb"]))
    print("  warnings %d (drives that did not arrive: %d), errors %d%s" % (
        figures["warnings"], figures["triesFailed"], figures["errors"],
        ", remote files served %s of %s requests" % (fetched, figures.get("remoteRequests")) if store else ""))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"figures": figures, "problems": problems, "samples": samples}, f, indent=1)
    if problems:
        for p in problems:
            print("soak: FAILED: " + p)
        print("soak: the run's files are in " + work)
        if status != 0:
            print(output[-3000:])
        return 1
    print("soak: passed")
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", required=True, help="the drivesim binary")
    parser.add_argument("--minutes", type=float, default=120.0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--every", type=float, default=600.0, help="simulated seconds between samples")
    parser.add_argument("--warmup", type=float, default=600.0,
                        help="simulated seconds before the sample memory growth is measured from")
    parser.add_argument("--rss-limit", type=float, default=0.05, help="the largest resident-memory growth allowed")
    parser.add_argument("--heap-limit", type=float, default=0.05, help="the largest growth of the heap in the menu")
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "soak"))
    parser.add_argument("--s3rver", help="the s3rver binary: fetch the remote configuration from a local store")
    parser.add_argument("--timeout", type=float, default=3600.0, help="wall seconds before the run is stopped")
    parser.add_argument("--json", help="write the figures, problems and samples here")
    parser.add_argument("--keep", action="store_true", help="keep the work folder after a passing run")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())

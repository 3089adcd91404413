#!/usr/bin/env python3
"""The soak's generator and judge (tools/soak): generated scripts are the same for a seed and
parse with every command of the game; the judge fails a run on each fault it is there to catch.

    test_soak.py [DRIVESIM]     # with the game: generated scripts are also checked by its parser
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "soak"))

import generate  # noqa: E402
import soak  # noqa: E402

GAME = None

MENU = ["KeptAcrossLoads", "Menu"]
GAME_SCENES = ["KeptAcrossLoads", "Game", "World", "City_A"]


def counts(**over):
    c = {"entities": 184, "components": 547, "bodies": 0, "colliders": 0, "frameTasks": 0, "voices": 1,
         "audioSources": 1, "pairs": 0, "scenes": 2, "rssKb": 70000, "heapKb": 35000}
    c.update(over)
    return c


def sample(kind, minute, scenes=GAME_SCENES, **over):
    return {"kind": kind, "simulatedSeconds": minute * 60.0, "frame": minute * 3600, "scenes": scenes,
            "engine": counts(**over), "logCounts": {"info": 0, "warning": 0, "error": 0}}


def clean_run():
    """A two-hour run as it should look: flat memory, the menu the same at both ends."""
    samples = [sample("every", 10 * i, entities=824, bodies=3, colliders=418, rssKb=72000 + 100 * (i % 3))
               for i in range(1, 13)]
    samples.insert(1, sample("menu-first", 13, MENU))
    samples.append(sample("menu-last", 125, MENU, rssKb=72100))
    return samples


class Judge(unittest.TestCase):
    def problems(self, samples, status=0, ended_by="quit", entries=()):
        return soak.judge(samples, status, ended_by, list(entries))[0]

    def test_a_clean_run_passes_with_its_figures(self):
        lap = "Se ha intentado activar el checkpoint con indice 12 pero no existe (Checkpoints)"
        problems, figures = soak.judge(clean_run(), 0, "quit", [(5, "warning", "ClientIdeMessage[7] Awake"), (9, "error", lap)])
        self.assertEqual(problems, [])
        self.assertEqual(figures["rssFirstKb"], 72100)
        self.assertEqual(figures["samples"], 12)
        self.assertEqual(figures["warnings"], 1)
        self.assertEqual(figures["errors"], 0)  # the circuit's lap error is one the game logs by design

    def test_each_fault_fails_the_run(self):
        def grown(s):
            if s["kind"] == "every" and s["simulatedSeconds"] >= 3600:
                s["engine"]["rssKb"] = 76000  # +5.4 % on 72 100
        def leaked_menu(s):
            if s["kind"] == "menu-last":
                s["engine"]["entities"] += 3
        def leaked_task(s):
            if s["kind"] == "menu-last":
                s["engine"]["frameTasks"] = 1
        def heap_kept(s):
            if s["kind"] == "menu-last":
                s["engine"]["heapKb"] = 36800  # +5.1 %: kept by something, whatever resident memory says
        def growing_bodies(s):
            if s["kind"] == "every":
                s["engine"]["bodies"] = 3 + 10 * int(s["simulatedSeconds"] // 600)
        cases = [
            ("memory grows 5 % and more", grown, {}, "resident memory grew"),
            ("an entity outlives its game", leaked_menu, {}, "entities in the menu"),
            ("the heap in the menu grows", heap_kept, {}, "heap in the menu grew"),
            ("a frame task outlives its game", leaked_task, {}, "frameTasks in the menu"),
            ("bodies pile up in one world", growing_bodies, {}, "bodies grows with"),
            ("a crash", None, {"status": 3, "ended_by": "the end of the run"}, "status 3"),
            ("a failed check", None, {"status": 1, "ended_by": "the end of the run"}, "status 1"),
            ("the run stopped short of its quit", None, {"ended_by": "the time limit"}, "not by the script's quit"),
            ("an error in the log", None, {"entries": [(99, "error", "NullReferenceException: x")]}, "unexpected error"),
        ]
        for name, change, run, expected in cases:
            with self.subTest(name):
                samples = clean_run()
                for s in samples:
                    if change:
                        change(s)
                problems = self.problems(samples, **run)
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_missing_samples_are_a_failure_not_a_pass(self):
        self.assertTrue(any("menu samples" in p for p in self.problems([s for s in clean_run() if s["kind"] == "every"])))
        self.assertTrue(any("fewer than two samples" in p for p in self.problems(clean_run()[:2])))

    def test_counts_that_only_follow_the_world_are_steady(self):
        # A traffic game and a free one load the same scenes with different bodies: no trend.
        samples = clean_run()
        for i, s in enumerate(samples):
            if s["kind"] == "every":
                s["engine"]["bodies"] = 40 if i % 2 else 3
        self.assertEqual(self.problems(samples), [])

    def test_log_entries_are_read_with_their_continuation_lines(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("3 info one\n7 error two\n  and more\n9 warning three\n")
        try:
            entries = soak.log_entries(f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual(entries, [(3, "info", "one"), (7, "error", "two\n  and more"), (9, "warning", "three")])


class Generator(unittest.TestCase):
    def test_a_seed_gives_one_script_and_seeds_differ(self):
        a = generate.Generator(5, 30, "s.jsonl", 600, True).generate()
        b = generate.Generator(5, 30, "s.jsonl", 600, True).generate()
        c = generate.Generator(6, 30, "s.jsonl", 600, True).generate()
        self.assertEqual(a, b)
        self.assertNotEqual(a, c)

    def test_a_long_script_covers_the_play_and_ends_in_the_menu(self):
        g = generate.Generator(1, 120, "s.jsonl", 600, True)
        text = g.generate()
        for kind in ["start free", "start traffic", "start checkpoint", "workshop trip", "zone crossing", "prop crash",
                     "drive against the traffic", "pause by the button", "pause by the back key", "menu back key",
                     "rewarded video closed early", "rewarded video watched", "free ride video closed early",
                     "remote configuration fetch", "application to the background and back", "checkpoint waypoints"]:
            self.assertGreater(g.counts.get(kind, 0), 0, kind)
        lines = text.splitlines()
        self.assertTrue(lines[1].startswith("sample-every 600s "))
        self.assertEqual(lines[-1], "quit")
        self.assertTrue(lines[-2].startswith("sample menu-last "))
        self.assertEqual(sum(1 for line in lines if line.startswith("sample menu-first ")), 1)
        self.assertLess(len(text.encode()), 1 << 20)  # the game's limit for a script file
        self.assertNotIn("remote-fetch", generate.Generator(1, 30, "s.jsonl", 600, False).generate())

    def test_generated_scripts_parse_with_the_games_commands(self):
        if not GAME:
            self.skipTest("the game's parser: pass the drivesim binary")
        work = tempfile.mkdtemp(prefix="drivesim-soak-parse-")
        try:
            for seed in range(1, 9):
                path = os.path.join(work, "s%d.txt" % seed)
                with open(path, "w") as f:
                    f.write(generate.Generator(seed, 120, os.path.join(work, "s.jsonl"), 600, True).generate())
                # No frame runs: the script is only read and checked (2 for a bad line).
                done = subprocess.run([GAME, "--headless", "--frames", "0", "--data-dir", os.path.join(work, "data"),
                                       "--script", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                      timeout=60)
                self.assertNotEqual(done.returncode, 2, done.stderr)
                self.assertIn("before the script finished", done.stderr + done.stdout)
        finally:
            subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        GAME = sys.argv.pop(1)
    unittest.main()

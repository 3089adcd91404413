#!/usr/bin/env python3
"""Writes a headless script of random but valid play (docs/soak.md, docs/headless.md).

    generate.py SEED MINUTES [--samples FILE] [--every SECONDS] [--no-remote] > soak.txt

The same seed and length give the same script. The script is a chain of episodes, each of which
starts and ends in a state the generator knows (the main menu, or a game running unpaused with the
car in a known zone), so every command is valid where it runs: a game is started from the menu's
mode cards, a pause is closed before the car is driven, a drive goes along the roads of the zone
the car is in or across a gate into the next one. Screens the game may or may not bring (an ad
card, an interstitial, a queued pop-up) are answered with `if` lines.

The generator keeps an estimate of the simulated time each episode takes and stops adding them
at MINUTES; the script then waits in the menu until the simulated clock reaches MINUTES, so the
run ends there (a drive that went faster than estimated does not shorten it).
"""

import argparse
import json
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")

# The street grids of the two cities (tools/world/worldgen/layout.py) and their road heights.
CITIES = {
    "City_A": {"xs": [-127.0, -67.0, -7.0, 53.0, 113.0], "zs": [-64.0, -5.0, 54.0, 113.0, 172.0], "y": -0.30},
    "City_B": {"xs": [-97.0, -33.0, 35.0, 104.0], "zs": [401.6, 463.2, 524.8, 586.3, 647.9], "y": -0.25},
}
# Ways between the zones, point by point: the gap road between the two cities, each way; City_A's
# west gate (inside the city, in the forest's load volume) and the forest's west road north of it,
# through the tunnel between its second and third points; the way back in through the gate.
GAP_ROAD_NORTH = [(-22.0, 300.0), (-33.0, 401.6)]
GAP_ROAD_SOUTH = [(-30.0, 345.0), (-7.0, 172.0)]
WEST_GATE_A = (-150.0, -3.0)
WEST_ROAD = [(-188.0, 90.0), (-186.0, 150.0), (-172.0, 200.0)]
WEST_GATE_A_OUT = (-160.0, -5.0)
# Where each mode's game starts.
START_ZONE = {"free": "City_A", "traffic": "City_A", "checkpoint": "City_B"}
# The garage's door in City_A (docs/workshop.md): the drive to it, then square in front of the door.
GARAGE_APPROACH = (70.0, -3.0)
GARAGE_DOOR = (85.0, -0.25, -8.0, 0.0)

# What the game may have put up; each answered as the player would (docs/headless.md).
SETTLE = [
    "if nativeAd.shown == true tap NativeAdCanvas/NativeAd/AdCloseIcon",
    "if shell.screen.kind == interstitial shell-screen close",
    "if shell.screen.kind == video shell-screen close",
    "if popup.kind == ok tap OK",
]


def crashable_props(zone):
    """(x, z) of every crashable prop of a city zone's scene file."""
    with open(os.path.join(CONTENT, "scenes", zone + ".json"), encoding="utf-8") as f:
        scene = json.load(f)
    out = []

    def walk(entity):
        if any(c.get("type") == "Crashable" for c in entity.get("components", [])):
            position = entity.get("transform", {}).get("position")
            if position:
                out.append((float(position[0]), float(position[2])))
        for child in entity.get("children", []):
            walk(child)

    for entity in scene.get("entities", []):
        walk(entity)
    return out


class Generator:
    def __init__(self, seed, minutes, samples, every, remote):
        self.rng = random.Random(seed)
        self.seed = seed
        self.limit = minutes * 60.0
        self.samples = samples
        self.every = every
        self.remote = remote
        self.lines = []
        self.t = 0.0  # estimated simulated seconds so far
        self.state = "menu"  # or "game"
        self.mode = None
        self.zone = None  # the zone the car is in
        self.props = {zone: crashable_props(zone) for zone in CITIES}
        self.counts = {}
        self.circuit_ready = False
        self.baseline = False  # the menu's counts to compare the end with are sampled
        self.warmup = min(600.0, self.limit / 2.0)

    # ---------------------------------------------------------------- writing

    def emit(self, *lines, seconds=0.0):
        self.lines.extend(lines)
        self.t += seconds

    def note(self, kind, text=None):
        """Starts an episode: a comment in the script, and one more of its kind in the summary."""
        self.counts[kind] = self.counts.get(kind, 0) + 1
        self.emit("# %s (about %.0f s in)" % (text or kind, self.t))

    def settle(self):
        self.emit("wait 1s", *SETTLE, "wait 2", seconds=1.1)

    def menu_settle(self):
        """The menu as the player meets it: an ad card a menu or pause slot brought (it outlives
        the scene it was asked for in), the rate-us dialog on every third arrival ("No"), the
        publisher's alert."""
        self.emit("wait 1s", "if nativeAd.shown == true tap NativeAdCanvas/NativeAd/AdCloseIcon", "wait 2",
                  "if popup.title == \"Rate us\" tap No", "wait 2", "if popup.kind == ok tap OK", "wait 2",
                  seconds=1.1)

    def wait(self, low, high):
        s = round(self.rng.uniform(low, high), 1)
        self.emit("wait %gs" % s, seconds=s)

    # ---------------------------------------------------------------- places

    def city_point(self, zone):
        city = CITIES[zone]
        return self.rng.choice(city["xs"]), self.rng.choice(city["zs"])

    def road_spot(self):
        """A place in a lane of a street of the car's city, heading the lane's way (traffic keeps
        right: facing +z, right is +x), between two junctions."""
        city = CITIES[self.zone]
        if self.rng.random() < 0.5:
            yaw = self.rng.choice([0, 180])
            x = self.rng.choice(city["xs"]) + (1.75 if yaw == 0 else -1.75)
            zs = city["zs"]
            z = self.rng.uniform(zs[0] + 12, zs[-1] - 12)
        else:
            yaw = self.rng.choice([90, -90])
            z = self.rng.choice(city["zs"]) + (-1.75 if yaw == 90 else 1.75)
            xs = city["xs"]
            x = self.rng.uniform(xs[0] + 12, xs[-1] - 12)
        return x, city["y"] + 0.3, z, yaw

    # ---------------------------------------------------------------- episodes in the menu

    def start_game(self):
        mode = self.rng.choice(["free", "free", "traffic", "traffic", "checkpoint"])
        self.note("start " + mode)
        self.emit("tap DRIVE", "wait 1s", "if nativeAd.shown == true tap NativeAdCanvas/NativeAd/AdCloseIcon", "wait 2",
                  seconds=1.1)
        if mode == "free":
            # Free ride is behind a rewarded video: closed early it leaves the menu with the
            # publisher's alert; watched to the end it starts the game.
            if self.rng.random() < 0.35:
                self.note("free ride video closed early")
                self.emit("tap FREE_MODE", "wait 1", "expect shell.screen.kind == video")
                self.wait(0.5, 4.0)
                self.emit("shell-screen close", "wait 2", "if popup.kind == ok tap OK", "wait 1",
                          "expect game.gameSceneLoadedFrame == null")
                self.emit("tap FREE_MODE", "wait 1", "expect shell.screen.kind == video")
            else:
                self.emit("tap FREE_MODE", "wait 1", "expect shell.screen.kind == video")
            self.emit("wait-until shell.screen.rewarded == true timeout 15s", "shell-screen close", seconds=6.0)
        elif mode == "traffic":
            self.emit("tap TRAFFIC_MODE")
        else:
            self.emit("tap CHECKPOINT_MODE")
        self.emit("wait-until game.gameSceneLoadedFrame != null timeout 30s", "wait 1s", seconds=2.0)
        self.emit("expect game.mode == %s" % mode.capitalize())
        self.settle()
        self.state, self.mode, self.zone = "game", mode, START_ZONE[mode]
        # The circuit's gates count a car that comes from the waypoint before: waypoints are
        # driven only while nothing else has moved the car since the game started.
        self.circuit_ready = mode == "checkpoint"
        if self.circuit_ready and self.rng.random() < 0.6:
            self.checkpoint_laps()

    def menu_back_key(self):
        # The back key on the main panel asks before quitting; the button reading "No" (the
        # dialog's "yes" button) puts the question away.
        self.note("menu back key")
        self.emit("back", "wait 1", "expect popup.kind == fullscreen", "tap Yes",
                  "wait 1", "expect popup == null", seconds=0.1)

    def menu_mode_panel_back(self):
        self.note("mode panel and back")
        self.emit("tap DRIVE", "wait 1s", "if nativeAd.shown == true tap NativeAdCanvas/NativeAd/AdCloseIcon", "wait 2",
                  "expect menu.panel == gameMode", seconds=1.1)
        if self.rng.random() < 0.5:
            self.emit("tap SHOWMAINMENU", "wait 1")
        else:
            self.emit("back", "wait 1")
        self.emit("expect menu.panel == main")

    def menu_privacy(self):
        self.note("privacy documents")
        self.emit("tap PrivacyDocuments", "wait 1", "expect privacy.viewer != null", "back", "wait 1",
                  "expect privacy.viewer == null", seconds=0.1)

    # ---------------------------------------------------------------- episodes in a game

    def drive(self):
        """A drive along the roads: within the car's city, to the other city by the gap road, or
        (from City_A) a loop up the forest's west road through the tunnel and back. A drive goes
        point by point through the gates: the route planner sees the lanes of the loaded zones."""
        self.reset_car()
        roll = self.rng.random()
        if roll < 0.5:
            x, z = self.city_point(self.zone)
            self.note("drive", "drive within %s to (%g, %g)" % (self.zone, x, z))
            self.emit(self.drive_line(x, z), seconds=20.0)
        elif roll < 0.8 or self.zone != "City_A":
            other = "City_B" if self.zone == "City_A" else "City_A"
            hops = GAP_ROAD_NORTH if other == "City_B" else GAP_ROAD_SOUTH
            x, z = self.city_point(other)
            self.note("zone crossing", "drive from %s to %s (%g, %g) by the gap road" % (self.zone, other, x, z))
            for hx, hz in hops + [(x, z)]:
                self.emit(self.drive_line(hx, hz), seconds=25.0)
            self.zone = other
        else:
            self.note("zone crossing", "drive up the forest's west road and back")
            self.emit(self.drive_line(*WEST_GATE_A),
                      ("try " if self.mode == "traffic" else "") + "wait-until game.lastZoneLoaded == Forest timeout 30s",
                      seconds=20.0)
            for hx, hz in WEST_ROAD[: self.rng.randint(1, len(WEST_ROAD))]:
                self.emit(self.drive_line(hx, hz), seconds=12.0)
            x, z = self.city_point("City_A")
            self.emit(self.drive_line(*WEST_GATE_A_OUT), self.drive_line(x, z),
                      seconds=40.0)

    @property
    def drive_to(self):
        """A drive in traffic may be boxed in at a junction for longer than any time-out: there
        it is tried (a failure is logged as a warning and the run goes on). Elsewhere a drive
        that does not arrive fails the run."""
        return "try drive-to" if self.mode == "traffic" else "drive-to"

    def drive_line(self, x, z):
        return "%s %g %g timeout %s" % (self.drive_to, x, z, "120s" if self.mode == "traffic" else "240s")

    def reset_car(self):
        x, y, z, yaw = self.road_spot()
        self.emit("place-car %.2f %.2f %.2f %g" % (x, y, z, yaw), "wait 0.5s", seconds=0.5)

    def free_drive(self):
        self.note("free driving")
        self.reset_car()
        self.emit("key down Up", seconds=0.0)
        for _ in range(self.rng.randint(1, 4)):
            turn = self.rng.choice(["Left", "Right", None])
            if turn:
                self.emit("key down " + turn)
                self.wait(0.2, 1.0)
                self.emit("key up " + turn)
            self.wait(0.5, 3.0)
        self.emit("key up Up", "key down Down")
        self.wait(0.5, 2.0)
        self.emit("key up Down")
        self.wait(0.5, 2.0)

    def crash_prop(self):
        props = self.props[self.zone]
        px, pz = self.rng.choice(props)
        city = CITIES[self.zone]
        # From the nearest street, 8 m back along it, straight at the prop.
        sx = min(city["xs"], key=lambda x: abs(x - px))
        sz = min(city["zs"], key=lambda z: abs(z - pz))
        if abs(sx - px) < abs(sz - pz):
            cx, cz = sx, pz + self.rng.choice([-8.0, 8.0])
        else:
            cx, cz = px + self.rng.choice([-8.0, 8.0]), sz
        yaw = math.degrees(math.atan2(px - cx, pz - cz))
        self.note("prop crash", "crash into the prop at (%g, %g)" % (px, pz))
        self.emit("place-car %.2f %.2f %.2f %.1f" % (cx, city["y"] + 0.3, cz, yaw), "wait 0.3s", "key down Up",
                  seconds=0.3)
        self.wait(2.0, 3.5)
        self.emit("key up Up")
        self.wait(1.0, 3.0)

    def crash_traffic(self):
        # Against the traffic's direction down a street, flat out.
        self.note("drive against the traffic")
        x, y, z, yaw = self.road_spot()
        self.emit("place-car %.2f %.2f %.2f %g" % (x, y, z, yaw + 180), "wait 0.3s", "key down Up", seconds=0.3)
        self.wait(3.0, 6.0)
        self.emit("key up Up")
        self.wait(1.0, 3.0)

    def pause(self, by_button):
        self.emit("tap PAUSE" if by_button else "back", "wait 2", seconds=0.1)
        self.emit("if shell.screen.kind == interstitial shell-screen close", "wait 1s",
                  "if nativeAd.shown == true back", "wait 1", "expect pause.panel == true", seconds=1.0)

    def pause_visit(self):
        by_button = self.rng.random() < 0.5
        self.note("pause by the %s" % ("button" if by_button else "back key"))
        self.pause(by_button)
        for _ in range(self.rng.randint(0, 4)):
            choice = self.rng.choice(["controls", "units", "volume", "language", "privacy", "wait"])
            if choice == "controls":
                self.emit("tap " + self.rng.choice(["ArrowsControl", "SteerControl", "TiltControl"]), "wait 1")
            elif choice == "units":
                self.emit("tap UnitsToggle", "wait 1")
            elif choice == "volume":
                self.emit("slide VolumeSlider %.2f" % self.rng.uniform(0.0, 1.0), "wait 1")
            elif choice == "language":
                # Round the three languages, so the texts the next episodes see are English.
                self.emit("tap LanguageSelector", "wait 1", "tap LanguageSelector", "wait 1", "tap LanguageSelector",
                          "wait 1", "expect pause.language == English")
            elif choice == "privacy":
                self.emit("tap PrivacyDocuments", "wait 1", "back", "wait 1", "expect pause.panel == true")
            else:
                self.wait(1.0, 20.0)
        if self.rng.random() < 0.8:
            self.emit("tap Resume" if self.rng.random() < 0.6 else "back", "wait 1", "expect pause.panel == false")
            self.settle()
        else:
            self.exit_to_menu(paused=True)

    def exit_to_menu(self, paused=False):
        self.note("exit to the menu")
        if not paused:
            self.pause(self.rng.random() < 0.5)
        self.emit("tap Exit", "wait-until menu.panel == main timeout 20s", "wait 1s", seconds=2.0)
        self.menu_settle()
        self.emit("expect popup == null")
        # The menu's counts to compare the end with: at the first arrival after the warm-up (the
        # start-up's own tasks have ended, every kind of scene has been loaded once or so).
        # Every arrival is sampled: the menu is the one state the run comes back to, so its counts
        # and heap form a curve of their own. A minute and more idle first for the baseline: a
        # fetch's retry waits 60 s, a pop-up's tween its moment.
        if not self.baseline and self.t >= self.warmup:
            self.emit("wait 65s", "sample menu-first %s" % self.samples, seconds=65.0)
            self.baseline = True
        else:
            self.emit("sample menu %s" % self.samples)
        self.state, self.mode, self.zone = "menu", None, None
        self.circuit_ready = False

    def app_pause(self):
        self.note("application to the background and back")
        self.emit("app pause")
        self.wait(0.5, 30.0)
        self.emit("app resume", "wait 2")
        self.settle()

    def focus(self):
        self.note("focus lost and gained")
        self.emit("focus lost")
        self.wait(0.2, 5.0)
        self.emit("focus gained", "wait 2")

    def ad_video(self):
        early = self.rng.random() < 0.5
        self.note("rewarded video " + ("closed early" if early else "watched"))
        self.emit("ad ADShowVideo SoakVideo", "wait 1", "expect shell.screen.kind == video")
        if early:
            self.wait(0.5, 4.0)
        else:
            self.emit("wait-until shell.screen.rewarded == true timeout 15s", seconds=6.0)
        self.emit("shell-screen close")
        self.settle()

    def remote_fetch(self):
        self.note("remote configuration fetch")
        self.emit("remote-fetch")
        self.wait(2.0, 10.0)

    def checkpoint_laps(self):
        # Now and then round the whole circuit of twelve gates and on (a lap, and its wrap to the first).
        n = self.rng.randint(12, 14) if self.rng.random() < 0.35 else self.rng.randint(1, 6)
        self.note("checkpoint waypoints", "%d checkpoint waypoints" % n)
        for _ in range(n):
            self.emit("drive-to-checkpoint timeout 240s", seconds=8.0)
        # The drive hands the car back at speed: brake, so it stays by the circuit meanwhile.
        self.emit("key down Down", "wait 1.5s", "key up Down", seconds=1.5)
        # The circuit leaves the car where it pleases: back onto a street of City_B (the
        # circuit runs there) for the next episode.
        self.zone = "City_B"

    def workshop_trip(self):
        self.note("workshop trip")
        self.reset_car()
        self.emit(self.drive_line(*GARAGE_APPROACH), "place-car %g %g %g %g" % GARAGE_DOOR, "wait 0.5s",
                  "key down Up", "wait-until scenes.0.name == Workshop timeout 20s", "key up Up", "wait 1s",
                  "expect workshop.loaded == true", seconds=40.0)
        self.emit("pick-color %.2f %.2f %.2f" % (self.rng.random(), self.rng.random(), self.rng.random()), "wait 2")
        how = self.rng.choice(["watched", "early", "drive"])
        if how == "watched":
            self.emit("tap VideoReward", "wait 2", "expect shell.screen.kind == video",
                      "wait-until shell.screen.rewarded == true timeout 15s", "shell-screen close", seconds=6.0)
        elif how == "early":
            # Closed early: "Video not finished"; no goes back unpainted.
            self.emit("tap VideoReward", "wait 2", "expect shell.screen.kind == video")
            self.wait(0.5, 3.0)
            self.emit("shell-screen close", "wait 2", "expect popup.kind == yesno",
                      "tap No", "wait 2", "if popup.kind == ok tap OK")
        else:
            # A new colour and "Drive": "Leave the workshop?", yes: back unpainted.
            self.emit("tap Drive", "wait 2", "if popup.kind == yesno tap Yes")
        self.emit("wait-until game.gameSceneLoadedFrame != null timeout 30s", "wait 1s",
                  "expect workshop.loaded == false", seconds=3.0)
        self.settle()
        self.zone = "City_A"

    # ---------------------------------------------------------------- the whole

    def tour(self):
        """Once at the start, what the game loads a first time and then keeps (each mode's scenes,
        the other languages' tables, the privacy documents), so that the baseline the end is
        compared with comes after it even in a short run."""
        self.note("tour")
        for mode in ("CHECKPOINT_MODE", "TRAFFIC_MODE"):
            self.emit("tap DRIVE", "wait 1s", "if nativeAd.shown == true tap NativeAdCanvas/NativeAd/AdCloseIcon", "wait 2",
                      "tap " + mode, "wait-until game.gameSceneLoadedFrame != null timeout 30s", "wait 1s", seconds=3.0)
            self.settle()
            self.pause(True)
            self.emit("tap LanguageSelector", "wait 1", "tap LanguageSelector", "wait 1", "tap LanguageSelector", "wait 1",
                      "expect pause.language == English", "tap PrivacyDocuments", "wait 1", "back", "wait 1")
            self.state, self.mode = "game", "tour"
            self.exit_to_menu(paused=True)
            self.menu_settle()

    def menu_episode(self):
        self.menu_settle()
        r = self.rng.random()
        if r < 0.7:
            self.start_game()
        elif r < 0.8:
            self.menu_back_key()
        elif r < 0.9:
            self.menu_mode_panel_back()
        else:
            self.menu_privacy()
        if self.remote and self.rng.random() < 0.15:
            self.remote_fetch()

    def game_episode(self):
        choices = [(self.drive, 3), (self.free_drive, 2), (self.crash_prop, 3), (self.pause_visit, 3),
                   (self.app_pause, 1), (self.focus, 1), (self.ad_video, 1), (self.exit_to_menu, 1)]
        if self.remote:
            choices.append((self.remote_fetch, 1))
        if self.mode == "traffic":
            choices.append((self.crash_traffic, 3))
        if self.mode == "checkpoint" and self.circuit_ready:
            choices.append((self.checkpoint_laps, 6))
        # The garage's door opens on a street the traffic drives: a traffic car may knock the
        # car off its way in, so the workshop is visited in free games.
        if self.zone == "City_A" and self.mode == "free":
            choices.append((self.workshop_trip, 1))
        total = sum(w for _, w in choices)
        roll = self.rng.uniform(0, total)
        for episode, weight in choices:
            roll -= weight
            if roll <= 0:
                break
        if episode not in (self.checkpoint_laps, self.pause_visit, self.focus, self.ad_video, self.remote_fetch,
                           self.app_pause):
            self.circuit_ready = False
        episode()

    def generate(self):
        self.emit("# Random play: seed %d, %g simulated minutes (tools/soak/generate.py)." % (self.seed, self.limit / 60))
        self.emit("sample-every %gs %s" % (self.every, self.samples))
        # A first start: the consent screen, then the main menu.
        self.emit("wait-until menu.panel == main timeout 10s", "if privacy.screenShown == true tap Agree", "wait 1s",
                  seconds=1.2)
        self.tour()
        while self.t < self.limit:
            if self.state == "menu":
                self.menu_episode()
            else:
                self.game_episode()
        if self.state == "game":
            self.exit_to_menu()
        self.emit("# Idle in the menu until the simulated clock reaches the length asked for.",
                  "wait-until simulatedSeconds >= %g timeout %gs" % (self.limit, max(self.limit, 60.0)),
                  "wait 1s")
        if not self.baseline:
            self.emit("wait 65s", "sample menu-first %s" % self.samples)
        self.emit("wait 65s", "sample menu-last %s" % self.samples, "quit")
        return "\n".join(self.lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("seed", type=int)
    parser.add_argument("minutes", type=float)
    parser.add_argument("--samples", default="soak-samples.jsonl", help="where sample-every appends its lines")
    parser.add_argument("--every", type=float, default=600.0, help="simulated seconds between samples")
    parser.add_argument("--no-remote", action="store_true", help="no remote-fetch lines (a run without a store)")
    parser.add_argument("--summary", action="store_true", help="print how many episodes of each kind to stderr")
    args = parser.parse_args()
    if args.minutes <= 0 or args.minutes > 24 * 60:
        parser.error("MINUTES must be above 0 and at most a day")
    g = Generator(args.seed, args.minutes, args.samples, args.every, not args.no_remote)
    sys.stdout.write(g.generate())
    if args.summary:
        for name, n in sorted(g.counts.items()):
            print("%5d  %s" % (n, name), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

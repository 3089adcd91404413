#!/usr/bin/env python3
"""Generates drivesim's world: the scenes of the build list, their meshes and materials, and the
car templates. Re-run it after changing anything under tools/world; never edit its
output by hand.

    python3 tools/world/generate.py [--content DIR] [--omit TYPE,TYPE] [--check]

--content  the content folder to write (default: the repository's content/)
--omit     component types to leave out of every written scene and template (for testing with
           a build that does not register them yet)
--check    build everything and run the checks, but write nothing
"""

import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from worldgen import checks  # noqa: E402
from worldgen import city as C  # noqa: E402
from worldgen import crashables as CR  # noqa: E402
from worldgen import forest as F  # noqa: E402
from worldgen import layout as L  # noqa: E402
from worldgen import materials as MAT  # noqa: E402
from worldgen import roads as R  # noqa: E402
from worldgen import scenes as S  # noqa: E402
from worldgen import streaming as ST  # noqa: E402
from worldgen import terrain as T  # noqa: E402
from worldgen import textures as TEX  # noqa: E402
from worldgen import tunnel as TN  # noqa: E402
from worldgen import world as W  # noqa: E402
from worldgen.jsonout import dump  # noqa: E402

MANIFEST = os.path.join(HERE, "generated.txt")
# Files other people also edit: written in the style they have, so that only the world's own
# additions show in a diff.
KEEP_STYLE = {"templates/TrafficSpawner.json"}
MAX_FILE = 5 * 1024 * 1024
MAX_TOTAL = 40 * 1024 * 1024


def build(content):
    out = S.Output()
    graph = R.build_graph()
    grids = T.build(graph, W.outer_lines())
    # The tunnel's mound stands where trees would: none on it or by its portals.
    trees = [t for t in F.place_trees(graph, grids, W.wall_lines()) if not TN.covers(graph, t[0], t[2], 1.5)]
    volumes = ST.gate_volumes(graph, checks.start_points(graph))
    volumes += ST.unload_volumes(graph, volumes)
    volumes += ST.subzone_volumes(L.CITY_A, C.park_rect(L.CITY_A), "Park_A")

    cities = []
    for plan in L.CITIES:
        scene, city = S.city_scene(out, plan, graph, volumes, omit_roads=False)
        out.json(f"scenes/{plan.zone}.json", scene)
        cities.append(city)
    forest_props = [p for p in CR.forest_props(graph, grids, volumes) if not TN.covers(graph, p.pos[0], p.pos[2], 6.0)]
    out.json("scenes/Forest.json", S.forest_scene(out, graph, grids, trees, omit_roads=False, crashables=forest_props))
    out.json("scenes/Park_A.json", S.park_scene(out, L.CITY_A, graph))
    out.json("scenes/World.json", S.world_scene(out, graph, volumes, cities, grids, trees))
    out.json("scenes/Checkpoints.json", S.checkpoints_scene(out, graph, volumes, checks.start_points(graph)))
    out.json("scenes/Game.json", S.game_scene())
    out.json("scenes/StartScene.json", S.start_scene(_read(content, "scenes/StartScene.json")))
    out.json("build.json", S.build_list(_read(content, "build.json")))

    cars = S.CarMeshes(out)
    out.json("scenes/Menu.json", S.menu_scene(out, cars))
    out.json("scenes/Workshop.json", S.workshop_scene(out, cars))
    out.json("templates/CompactCar.json", S.compact_car(cars, _read(content, "templates/CompactCar.json")))
    out.json("templates/TrafficCar.json", S.traffic_car(cars))
    out.json("templates/TrafficSpawner.json", S.traffic_spawner(_read(content, "templates/TrafficSpawner.json")))
    for path, value in MAT.files().items():
        out.json(path, value)
    for path, data in TEX.files().items():
        out.json(path, data)

    problems = checks.run(graph, grids, volumes, trees, cities)
    props_by_zone = {c.plan.zone: c.crashables for c in cities}
    props_by_zone["Forest"] = forest_props
    problems += CR.problems(graph, volumes, props_by_zone, cities, grids)
    problems += TN.problems(graph, volumes, checks.start_points(graph), trees, props_by_zone)
    for zone, placed in props_by_zone.items():
        kinds = {}
        for p in placed:
            kinds[p.kind] = kinds.get(p.kind, 0) + 1
        print(f"{zone}: {len(placed)} crashable props (" + ", ".join(f"{n} {k}" for k, n in sorted(kinds.items())) + ")")
    return out, graph, volumes, trees, problems


def _read(content, rel):
    path = os.path.join(content, rel)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def strip(value, omit):
    if isinstance(value, dict):
        if "components" in value:
            value["components"] = [c for c in value["components"] if c.get("type") not in omit]
            if not value["components"]:
                del value["components"]
        for v in value.values():
            strip(v, omit)
    elif isinstance(value, list):
        for v in value:
            strip(v, omit)


def write(content, out, omit):
    texts = {}
    for rel, value in out.files.items():
        if omit and (rel.startswith("scenes/") or rel.startswith("templates/")):
            strip(value, omit)
        if isinstance(value, bytes):
            texts[rel] = value  # an image, written as it is
        elif rel.startswith("meshes/"):
            texts[rel] = (json.dumps(value, separators=(",", ":")) + "\n").encode("utf-8")
        elif rel in KEEP_STYLE:
            texts[rel] = (json.dumps(value, indent=2, ensure_ascii=False) + "\n").encode("utf-8")
        else:
            texts[rel] = (dump(value) + "\n").encode("utf-8")
    sizes = {rel: len(t) for rel, t in texts.items()}
    big = [f"{rel} is {size / 1e6:.1f} MB" for rel, size in sizes.items() if size > MAX_FILE]
    if big or sum(sizes.values()) > MAX_TOTAL:
        raise SystemExit("generated files too large: " + "; ".join(big) + f" (total {sum(sizes.values()) / 1e6:.1f} MB)")
    old = []
    manifest_here = os.path.abspath(content) == os.path.abspath(os.path.join(HERE, "..", "..", "content"))
    if manifest_here and os.path.exists(MANIFEST):
        with open(MANIFEST, encoding="utf-8") as f:
            old = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    for rel, text in texts.items():
        path = os.path.join(content, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        current = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                current = f.read()
        if current != text:
            with open(path, "wb") as f:
                f.write(text)
    for rel in old:
        # Only whole files of its own go: meshes, materials and textures it made before and makes no more.
        if not rel.startswith(("meshes/", "materials/", "textures/")):
            continue
        if rel not in texts and os.path.exists(os.path.join(content, rel)):
            os.remove(os.path.join(content, rel))
    if manifest_here:
        with open(MANIFEST, "w", encoding="utf-8") as f:
            f.write("# Files tools/world/generate.py writes under content/ (it removes those it no longer makes).\n")
            for rel in sorted(texts):
                f.write(rel + "\n")
    return sizes


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--content", default=os.path.join(HERE, "..", "..", "content"))
    ap.add_argument("--omit", default="", help="comma-separated component types to leave out")
    ap.add_argument("--check", action="store_true", help="run the checks without writing")
    args = ap.parse_args()
    omit = {t for t in args.omit.split(",") if t}

    out, graph, volumes, trees, problems = build(args.content)
    for line in checks.summary(graph, volumes, trees):
        print(line)
    if problems:
        for p in problems:
            print("problem:", p, file=sys.stderr)
        return 1
    if args.check:
        return 0
    sizes = write(args.content, out, omit)
    print(f"wrote {len(sizes)} files, {sum(sizes.values()) / 1e6:.1f} MB; largest "
          + ", ".join(f"{k} {v / 1e6:.2f} MB" for k, v in sorted(sizes.items(), key=lambda kv: -kv[1])[:3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Gathers the fuzz targets' seed corpus from the game's own content.

    fuzz/seeds.py OUT     writes OUT/<target>/ for every target (OUT is emptied first)

Each seed is a file the game reads, or a piece of one (the roads of a zone scene, the channel and
native-ad answers of the embedded shell), kept small so that a run mutates many of them a second;
fuzz/corpus/<target>/ adds hand-written seeds for the inputs no content file holds (the stores,
the shell's lines), and fuzz/regressions/<target>/ the inputs of past findings.
"""
import json
import pathlib
import shutil
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"
TESTS = ROOT / "tests"
MAX_SEED = 64 * 1024  # bytes; larger files would slow every execution down


def small(paths, limit=MAX_SEED):
    return [p for p in sorted(paths) if p.is_file() and p.stat().st_size <= limit]


def walk_entities(entities):
    for entity in entities:
        yield entity
        yield from walk_entities(entity.get("children", []))


def road_values():
    for scene in sorted((CONTENT / "scenes").glob("*.json")):
        doc = json.loads(scene.read_text())
        for entity in walk_entities(doc.get("entities", [])):
            for component in entity.get("components", []):
                if component.get("type") == "RoadNetwork" and "roads" in component.get("fields", {}):
                    yield scene.stem, json.dumps(component["fields"]["roads"], indent=1)


def wav(channels, frames, extra_chunk=False, extensible=False):
    """A 16-bit PCM WAV; `extra_chunk` adds an odd-sized chunk (padded) before the data."""
    data = b"".join(struct.pack("<h", (i * 2731) % 65536 - 32768) for i in range(frames * channels))
    if extensible:
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, 22050, 22050 * 2 * channels, 2 * channels, 16, 22, 16, 3)
        fmt += struct.pack("<H", 1) + bytes(14)  # the sub-format GUID: PCM
    else:
        fmt = struct.pack("<HHIIHH", 1, channels, 22050, 22050 * 2 * channels, 2 * channels, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    if extra_chunk:
        body += b"LIST" + struct.pack("<I", 5) + b"INFO1" + b"\0"
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    shutil.rmtree(out, ignore_errors=True)
    seeds = {}

    def add(target, name, data):
        seeds.setdefault(target, {})[name] = data if isinstance(data, bytes) else data.encode()

    def add_files(target, paths, limit=MAX_SEED):
        for p in small(paths, limit):
            add(target, p.parent.name + "-" + p.name, p.read_bytes())

    add_files("scene", list((CONTENT / "scenes").glob("*.json")) + list((TESTS / "content/scenes").glob("*.json")))
    add_files("template", list((CONTENT / "templates").glob("*.json")) + list((TESTS / "content/templates").glob("*.json")))
    add_files("mesh", (CONTENT / "meshes").glob("*.json"), 8 * 1024)
    add_files("material", (CONTENT / "materials").glob("*.json"))
    for zone, roads in road_values():
        add("road", zone + ".roads.json", roads)
    add_files("localisation", list((CONTENT / "localisation").glob("*.json")) + list((TESTS / "content/localisation").glob("*.json")))
    add_files("wav", (CONTENT / "audio").glob("*.wav"), 40 * 1024)
    add("wav", "mono.wav", wav(1, 16))
    add("wav", "stereo-list.wav", wav(2, 9, extra_chunk=True))
    add("wav", "extensible.wav", wav(1, 8, extensible=True))
    add_files("script", (TESTS / "app/scripts").glob("*.txt"))
    shell = json.loads((CONTENT / "shell/embedded.json").read_text())
    add("channel", "embedded.json", json.dumps(shell["channel"]))
    add("native_ad", "embedded.json", json.dumps(shell["nativeAd"]))
    add("shell_line", "channel.txt", json.dumps({"method": "callChannel", "argument": json.dumps(shell["channel"])}))
    add("shell_line", "native.txt", json.dumps({"method": "callNaviteData", "argument": json.dumps(shell["nativeAd"])}))
    add_files("image", list((CONTENT / "shell").glob("*.png")) + list((CONTENT / "textures").glob("*.png")) +
              list((CONTENT / "ui").rglob("*.png")), 16 * 1024)

    # Hand-written seeds and the inputs of past findings, kept in the repository.
    for folder in ("corpus", "regressions"):
        for target_dir in sorted((ROOT / "fuzz" / folder).glob("*")):
            add_files(target_dir.name, target_dir.glob("*"), 1 << 20)

    for target, files in sorted(seeds.items()):
        (out / target).mkdir(parents=True)
        for name, data in files.items():
            (out / target / name).write_bytes(data)
    print(f"fuzz seeds: {sum(len(f) for f in seeds.values())} files for {len(seeds)} targets in {out}")


if __name__ == "__main__":
    main()

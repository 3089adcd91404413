"""The workshop building in City_A: a garage on the south edge of block (3, 1), its door opening
onto the street at z = -5 that a car leaving the zone's spawn point and the row-2 start passes.

The garage takes the sidewalk in front of its door, so the door stands at the kerb; a shallow
ramp takes the car from the road up the kerb. Its zones (on the ZoneTrigger layer, which only the
player car reaches): `OpenDoor` over the street lane and the front of the garage, which opens the
two door leaves while the car is in it, and `CarInside` at the back, which sends the player into
the workshop scene. The return place stands inside, between the two zones, facing out of the door."""

import math

from . import layout as L
from . import materials as MAT
from .mesh import Mesh

ZONE = "City_A"
FIRST_ID = 900  # local ids of the building's objects in the zone's scene
# The garage's floor plan, world x and z: the door wall on the block's kerb line.
X0, X1 = 79.0, 91.0
Z0, Z1 = -1.5, 16.5
HEIGHT = 5.5
WALL = 0.4
DOOR_X0, DOOR_X1 = 82.5, 87.5  # the door opening in the south wall
DOOR_HEIGHT = 4.0
DOOR_OPEN_DEGREES = 100.0  # each leaf swings inwards this far
DOOR_SECONDS = 0.8
FLOOR_Y = L.CITY_Y[ZONE] + L.KERB_HEIGHT  # the block's slab top
ROAD_Y = L.CITY_Y[ZONE]
RAMP_LENGTH = 1.6

DOOR_CENTRE_X = (DOOR_X0 + DOOR_X1) / 2
# Zones: (centre, size).
OPEN_DOOR_ZONE = ((DOOR_CENTRE_X, FLOOR_Y + 1.5, -1.5), (8.0, 3.0, 10.0))
CAR_INSIDE_ZONE = ((DOOR_CENTRE_X, FLOOR_Y + 1.5, 11.5), (8.0, 3.0, 6.0))
# The return place: inside, clear of CarInside (a car put there must not be sent back at once),
# facing out of the door (south).
RETURN_PLACE = ((DOOR_CENTRE_X, FLOOR_Y + 0.05, 4.5), 180.0)

FOOTPRINT = (X0 - 1.0, Z0, X1 + 1.0, Z1 + 1.0)  # no city building stands here


def approach_points():
    """Points that street furniture keeps its start-point clearance from: the door's approach."""
    return [(x, FLOOR_Y, Z0) for x in (DOOR_X0, DOOR_CENTRE_X, DOOR_X1)]


def reserved(x0, z0, x1, z1):
    """Whether a lot (x0, z0, x1, z1) overlaps the garage's footprint."""
    fx0, fz0, fx1, fz1 = FOOTPRINT
    return x0 < fx1 and x1 > fx0 and z0 < fz1 and z1 > fz0


def _shell():
    mesh = Mesh("Workshop_Building", ["Wall", "Roof", "Trim", "Sign"], precision=3)
    y0, y1 = FLOOR_Y, FLOOR_Y + HEIGHT
    mid = (y0 + y1) / 2
    # Side and back walls.
    mesh.box("Wall", "Trim", (X0 + WALL / 2, mid, (Z0 + Z1) / 2), (WALL, HEIGHT, Z1 - Z0))
    mesh.box("Wall", "Trim", (X1 - WALL / 2, mid, (Z0 + Z1) / 2), (WALL, HEIGHT, Z1 - Z0))
    mesh.box("Wall", "Trim", ((X0 + X1) / 2, mid, Z1 - WALL / 2), (X1 - X0, HEIGHT, WALL))
    # The door wall: either side of the opening, and the lintel above it.
    mesh.box("Wall", "Trim", ((X0 + DOOR_X0) / 2, mid, Z0 + WALL / 2), (DOOR_X0 - X0, HEIGHT, WALL))
    mesh.box("Wall", "Trim", ((DOOR_X1 + X1) / 2, mid, Z0 + WALL / 2), (X1 - DOOR_X1, HEIGHT, WALL))
    lintel = HEIGHT - DOOR_HEIGHT
    mesh.box("Wall", "Trim", (DOOR_CENTRE_X, y0 + DOOR_HEIGHT + lintel / 2, Z0 + WALL / 2),
             (DOOR_X1 - DOOR_X0, lintel, WALL))
    # Flat roof with a parapet edge, and the sign board over the door.
    mesh.box("Trim", "Roof", ((X0 + X1) / 2, y1 + 0.1, (Z0 + Z1) / 2), (X1 - X0 + 0.3, 0.2, Z1 - Z0 + 0.3),
             bottom=True)  # the ceiling, seen from inside
    mesh.box("Sign", "Trim", (DOOR_CENTRE_X, y0 + DOOR_HEIGHT + 0.75, Z0 - 0.1), (DOOR_X1 - DOOR_X0 + 1.0, 1.1, 0.15))
    return mesh


def _leaf(width):
    mesh = Mesh("Workshop_DoorLeaf", ["Door", "Trim"], precision=3)
    # Hinged at its object's origin, reaching +x; panels with a frame.
    mesh.box("Door", "Door", (width / 2, DOOR_HEIGHT / 2, 0.0), (width - 0.04, DOOR_HEIGHT - 0.04, 0.08))
    for y in (0.9, 2.0, 3.1):
        mesh.box("Trim", "Trim", (width / 2, y, -0.05), (width - 0.3, 0.08, 0.03))
    return mesh


def _ramp():
    mesh = Mesh("Workshop_Ramp", ["Ramp"], precision=3)
    mesh.box("Ramp", "Ramp", (0.0, -0.05, 0.0), (DOOR_X1 - DOOR_X0 + 1.0, 0.1, RAMP_LENGTH), uv_scale=4.0)
    return mesh


def _roof_sign():
    """A double-sided board on a post, turning on the roof (its object spins it)."""
    mesh = Mesh("Workshop_RoofSign", ["Post", "Board"], precision=3)
    mesh.box("Post", "Post", (0.0, 0.9, 0.0), (0.18, 1.8, 0.18))
    mesh.box("Board", "Post", (0.0, 2.5, 0.0), (3.2, 1.2, 0.12))
    return mesh


def _marker():
    """The marker over the garage, which faces the camera: a sign-orange diamond in a dark frame."""
    mesh = Mesh("Workshop_Marker", ["Frame", "Face"], precision=3)
    s = 0.9
    mesh.face("Frame", [(0, -s - 0.12, -0.01), (s + 0.12, 0, -0.01), (0, s + 0.12, -0.01), (-s - 0.12, 0, -0.01)], (0, 0, 1))
    mesh.face("Face", [(0, -s, 0.0), (s, 0, 0.0), (0, s, 0.0), (-s, 0, 0.0)], (0, 0, 1))
    return mesh


ROOF_SIGN_AT = (DOOR_CENTRE_X, FLOOR_Y + HEIGHT + 0.2, Z0 + 4.0)
MARKER_AT = (DOOR_CENTRE_X, FLOOR_Y + HEIGHT + 4.6, (Z0 + Z1) / 2)


def building_entities(out, entity, comp, renderer, ids):
    """The garage as one entity tree: the shell with its colliders, the door leaves with their
    tweens, the ramp, the two zones and the return place; the Workshop2GameBehaviour on the root."""
    rng_ids = {name: ids() for name in ("root", "open", "inside", "spawn", "leafL", "leafR")}
    y0 = FLOOR_Y
    mid = y0 + HEIGHT / 2
    colliders = []
    # Walls collide; the door leaves do not (they swing through where the car drives).
    for centre, size in (
            ((X0 + WALL / 2, mid, (Z0 + Z1) / 2), (WALL, HEIGHT, Z1 - Z0)),
            ((X1 - WALL / 2, mid, (Z0 + Z1) / 2), (WALL, HEIGHT, Z1 - Z0)),
            (((X0 + X1) / 2, mid, Z1 - WALL / 2), (X1 - X0, HEIGHT, WALL)),
            (((X0 + DOOR_X0) / 2, mid, Z0 + WALL / 2), (DOOR_X0 - X0, HEIGHT, WALL)),
            (((DOOR_X1 + X1) / 2, mid, Z0 + WALL / 2), (X1 - DOOR_X1, HEIGHT, WALL))):
        colliders.append(comp("BoxCollider", {"size": [round(v, 3) for v in size],
                                              "center": [round(v, 3) for v in centre]}))
    leaf_mesh = out.mesh(_leaf((DOOR_X1 - DOOR_X0) / 2))
    leaf_materials = [MAT.path("WorkshopDoor"), MAT.path("Metal")]
    door_y = y0
    leaves = [
        # The west leaf hinges on the opening's west edge and swings in (north) to the west wall.
        entity("DoorLeft", rng_ids["leafL"], position=(DOOR_X0, door_y, Z0 + WALL / 2), rotation=(0, 0, 0), components=[
            comp("MeshRenderer", {"mesh": leaf_mesh, "materials": leaf_materials}),
            comp("TweenRotation", {"from": [0, 0, 0], "to": [0, -DOOR_OPEN_DEGREES, 0], "duration": DOOR_SECONDS,
                                   "easing": "EaseInOut", "ignoreTimeScale": False, "enabled": False})]),
        # The east leaf, mirrored: hinged on the east edge, reaching west.
        entity("DoorRight", rng_ids["leafR"], position=(DOOR_X1, door_y, Z0 + WALL / 2), rotation=(0, 180, 0),
               components=[
                   comp("MeshRenderer", {"mesh": leaf_mesh, "materials": leaf_materials}),
                   comp("TweenRotation", {"from": [0, 180, 0], "to": [0, 180 + DOOR_OPEN_DEGREES, 0],
                                          "duration": DOOR_SECONDS, "easing": "EaseInOut", "ignoreTimeScale": False,
                                          "enabled": False})]),
    ]
    # The ramp: from the road's surface up to the kerb's, in front of the door.
    pitch = math.degrees(math.atan2(FLOOR_Y - ROAD_Y, RAMP_LENGTH))
    ramp_centre = (DOOR_CENTRE_X, (FLOOR_Y + ROAD_Y) / 2, Z0 - RAMP_LENGTH / 2)
    ramp = entity("Ramp", layer="Road", position=ramp_centre, rotation=(-pitch, 0, 0), components=[
        comp("MeshRenderer", {"mesh": out.mesh(_ramp()), "materials": [MAT.path("Sidewalk")]}),
        comp("BoxCollider", {"size": [DOOR_X1 - DOOR_X0 + 1.0, 0.1, RAMP_LENGTH], "center": [0, -0.05, 0]})])

    def zone(name, eid, kind, box):
        centre, size = box
        return entity(name, eid, layer="ZoneTrigger", position=centre, components=[
            comp("BoxCollider", {"isTrigger": True, "size": list(size)}),
            comp("WorkshopDoorEventTrigger", {"eventTriggerType": kind})])

    spawn_pos, spawn_heading = RETURN_PLACE
    return entity("Workshop", rng_ids["root"], components=[
        renderer(out, _shell(), ["GarageWall", "Roof", "Metal", "WorkshopSign"]),
        *colliders,
        comp("Workshop2GameBehaviour", {
            "triggers": [{"ref": rng_ids["open"]}, {"ref": rng_ids["inside"]}],
            "WorkshopCarSpawnPoint": {"ref": rng_ids["spawn"]},
            "doorAnimation": [{"ref": rng_ids["leafL"]}, {"ref": rng_ids["leafR"]}]}),
    ], children=[
        *leaves,
        ramp,
        # Seen from down the street: the spinning sign on the roof and the marker above it.
        entity("RoofSign", position=ROOF_SIGN_AT, components=[
            comp("MeshRenderer", {"mesh": out.mesh(_roof_sign()),
                                  "materials": [MAT.path("Metal"), MAT.path("WorkshopSign")]}),
            comp("Rotate")]),
        entity("Marker", position=MARKER_AT, components=[
            comp("MeshRenderer", {"mesh": out.mesh(_marker()),
                                  "materials": [MAT.path("CarTrim"), MAT.path("WorkshopSign")]}),
            comp("Billboard")]),
        zone("OpenDoor", rng_ids["open"], "OpenDoor", OPEN_DOOR_ZONE),
        zone("CarInside", rng_ids["inside"], "CarInside", CAR_INSIDE_ZONE),
        entity("WorkshopCarSpawnPoint", rng_ids["spawn"], position=spawn_pos, rotation=(0, spawn_heading, 0)),
    ])

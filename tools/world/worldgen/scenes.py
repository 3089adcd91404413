"""Scene files: each builder returns the JSON value of one scene (docs/scene-files.md)."""

import math
import random

from . import city as C
from . import crashables as CR
from . import forest as F
from . import layout as L
from . import menu_ui
from . import materials as MAT
from . import mathutil as m
from . import props
from . import roads as R
from . import street as ST
from . import streaming as SV
from . import terrain as T
from . import trafficlights as TL
from . import tunnel as TN
from . import world as W
from . import workshop as WS
from . import car as CAR
from .mesh import Mesh


class Ids:
    def __init__(self, start=1):
        self.n = start - 1

    def __call__(self):
        self.n += 1
        return self.n


def entity(name, eid=None, tag=None, layer=None, active=None, position=None, rotation=None, scale=None,
           components=(), children=()):
    e = {}
    if eid is not None:
        e["id"] = eid
    e["name"] = name
    if tag:
        e["tag"] = tag
    if layer:
        e["layer"] = layer
    if active is not None:
        e["active"] = active
    t = {}
    if position is not None:
        t["position"] = [_r(v) for v in position]
    if rotation is not None:
        t["rotation"] = [_r(v) for v in rotation]
    if scale is not None:
        t["scale"] = [_r(v) for v in scale]
    if t:
        e["transform"] = t
    if components:
        e["components"] = list(components)
    if children:
        e["children"] = list(children)
    return e


def comp(ctype, fields=None, cid=None):
    c = {"type": ctype}
    if cid is not None:
        c["id"] = cid
    if fields:
        c["fields"] = fields
    return c


def _r(v):
    v = round(v, 4)
    return int(v) if v == int(v) else v


class Output:
    """Collects the files to write: meshes (Mesh objects), and JSON values by content path."""

    def __init__(self):
        self.files = {}

    def mesh(self, mesh):
        path = f"meshes/{mesh.name}.mesh.json"
        self.files[path] = mesh.to_json()
        return path

    def collision(self, name, collision):
        path = f"meshes/{name}.collision.mesh.json"
        self.files[path] = collision.to_json(name)
        return path

    def json(self, path, value):
        self.files[path] = value


def renderer(out, mesh, materials):
    return comp("MeshRenderer", {"mesh": out.mesh(mesh), "materials": [MAT.path(n) for n in materials]})


def mesh_collider(out, name, collision):
    """A static triangle-mesh collider on a collision mesh file of its own, so that the engine reads
    it and builds its tree while the scene loads in the background."""
    return comp("MeshCollider", {"mesh": out.collision(name, collision)})


def trigger_entity(volume, scene_index):
    return entity(volume.name, layer="ZoneTrigger", position=volume.centre, rotation=(0.0, volume.heading, 0.0),
                  components=[comp("BoxCollider", {"isTrigger": True, "size": list(map(_r, volume.size))}),
                              comp("ZoneTrigger", {"sceneIndex": scene_index, "isSubzone": volume.subzone,
                                                   "triggerMode": volume.mode})])


# ----- the zones -----

def zone_spawn_point(graph, zone):
    """The zone's rescue point: on a straight road running north, in its northbound lane, since a
    rescued car is always put down facing north."""
    if zone == "City_A":
        x, z = L.CITY_A.xs[3] + L.LANE_WIDTH / 2, 25.0
    elif zone == "City_B":
        x, z = L.CITY_B.xs[2] + L.LANE_WIDTH / 2, 555.0
    else:
        seg = next(s for s in graph.segments if s.id == "F_W1")
        # Where the road runs level and due north past row 7's start point.
        best = min(range(len(seg.path)), key=lambda i: abs(seg.path[i][2] - 32.0))
        p, d = seg.point_at(seg.cum[best])
        r = m.right_of(d)
        x, z = p[0] + r[0] * L.LANE_WIDTH / 2, p[2] + r[2] * L.LANE_WIDTH / 2
    _, p, _ = R.nearest_on_roads(graph, x, z, zone)
    return (x, p[1] + 0.1, z)


def checkpoint_start():
    """Checkpoint mode's start: City_B's boulevard, outer eastbound lane, just before the first
    gate, east of the forest's load volume (so that a checkpoint game loads City_B alone)."""
    z = 463.2 - 1.5 * L.LANE_WIDTH
    return (62.0, L.CITY_Y["City_B"] + 0.1, z), 90.0


def city_scene(out, plan, graph, volumes, omit_roads):
    city = C.City(plan, graph)
    slabs, slab_collision = city.build()
    roads_mesh, roads_collision = graph.build_zone_roads(plan.zone)
    buildings, building_collision = city.buildings_mesh()
    trees, tree_collision = city.trees_mesh()
    city.crashables = CR.city_props(plan, graph, city, volumes)
    x0, z0, x1, z1 = plan.rect
    ground_y = plan.y - L.GROUND_BELOW_ROAD
    ents = [
        entity("Roads", layer="Road", components=[renderer(out, roads_mesh, ["Asphalt", "RoadMarking"]),
                                                   mesh_collider(out, f"{plan.zone}_Roads", roads_collision)]),
        entity("Ground", layer="Terrain", components=[
            renderer(out, C.ground_mesh(plan), ["CityGrass"]),
            comp("BoxCollider", {"size": [x1 - x0, 1.0, z1 - z0],
                                 "center": [_r((x0 + x1) / 2), _r(ground_y - 0.5), _r((z0 + z1) / 2)]})]),
        entity("Blocks", components=[renderer(out, slabs, ["Sidewalk", "Kerb", "CityGrass"]),
                                     mesh_collider(out, f"{plan.zone}_Blocks", slab_collision)]),
        entity("Buildings", components=[renderer(out, buildings, C.B.MATERIALS),
                                        mesh_collider(out, f"{plan.zone}_Buildings", building_collision)]),
        entity("Trees", layer="Props", components=[renderer(out, trees, ["Bark", "TreeLeaves"]),
                                                    mesh_collider(out, f"{plan.zone}_Trees", tree_collision)]),
        street_lamps_entity(out, city.lamps),
        road_ends_entity(out, city.boards),
        CR.entity_tree(out, city.crashables, entity, comp),
        entity("InfoZone", components=[comp("InfoZone")]),
        entity("SpawnPoint", tag="SpawnPoint", position=zone_spawn_point(graph, plan.zone), rotation=(0, 0, 0)),
    ]
    if not omit_roads:
        ents.append(entity("RoadNetwork", components=[comp("RoadNetwork", {"zone": plan.zone,
                                                                           "roads": graph.road_data(plan.zone)})]))
    ents += TL.light_entities(out, plan, graph, entity, comp, renderer)
    if plan.zone == "City_B":
        pos, heading = checkpoint_start()
        ents.append(entity("CheckpointStart", tag="CheckpointSpawnPoint", position=pos, rotation=(0, heading, 0)))
    for v in volumes:
        if v.subzone and v.zone_of == plan.zone:
            ents.append(trigger_entity(v, L.INDEX[v.scene]))
    if plan.zone == WS.ZONE:
        ents.append(WS.building_entities(out, entity, comp, renderer, Ids(start=WS.FIRST_ID)))
    return {"entities": ents}, city


STREET_LAMP_MATERIALS = ["LampPole", "LampGlass"]


def street_lamps_entity(out, lamps):
    """One entity per lamp, all sharing the lamp mesh; each pole collides."""
    path = out.mesh(ST.lamp_mesh())
    size = ST.lamp_collider_size()
    children = [entity(f"Lamp_{i:03d}", layer="Props", position=pos, rotation=(0, heading, 0), components=[
        comp("MeshRenderer", {"mesh": path, "materials": [MAT.path(n) for n in STREET_LAMP_MATERIALS]}),
        comp("BoxCollider", {"size": [_r(v) for v in size], "center": [0, _r(size[1] / 2), 0]})])
        for i, (pos, heading) in enumerate(lamps)]
    return entity("StreetLamps", children=children)


def forest_boards(graph, grids):
    """The boards closing the forest's road ends, standing on its ground."""
    return ST.end_boards(graph, "Forest", lambda x, z: T.ground_height(grids, x, z))


def road_ends_entity(out, boards):
    """The boards closing road ends, named after their node (RoadEnd_A2_4)."""
    children = []
    for kind, nid, pos, heading, width in boards:
        mesh = ST.board_mesh(width) if kind == "chevron" else ST.barrier_mesh(width)
        depth = 0.3
        children.append(entity(f"RoadEnd_{nid}", layer="Props", position=pos, rotation=(0, heading, 0), components=[
            comp("MeshRenderer", {"mesh": out.mesh(mesh), "materials": [MAT.path(n) for n in ST.board_materials(kind)]}),
            comp("BoxCollider", {"size": [_r(width), 1.6, depth], "center": [0, 0.8, 0]})]))
    return entity("RoadEnds", children=children)


def forest_scene(out, graph, grids, trees, omit_roads, crashables=()):
    ents = []
    for g in grids:
        # The ground collides with the very triangles it is drawn with.
        terrain = T.terrain_mesh(g)
        ents.append(entity(g.name.replace("Forest_", ""), layer="Terrain", position=(g.rect[0], 0.0, g.rect[1]),
                           components=[renderer(out, terrain, ["ForestGround"]),
                                       comp("MeshCollider", {"mesh": out.mesh(terrain)})]))
    roads_mesh, roads_collision = graph.build_zone_roads("Forest")
    ents.append(entity("Roads", layer="Road", components=[renderer(out, roads_mesh, ["Asphalt", "RoadMarking"]),
                                                          mesh_collider(out, "Forest_Roads", roads_collision)]))
    kerbs, kerb_collision = graph.build_kerbs("Forest")
    ents.append(entity("Kerbs", components=[renderer(out, kerbs, ["Kerb"]), mesh_collider(out, "Forest_Kerbs", kerb_collision)]))
    chunks = []
    for key, (mesh, collision) in sorted(F.chunk_meshes(trees).items()):
        chunks.append(entity(mesh.name.replace("Forest_", ""), layer="Props",
                             components=[renderer(out, mesh, ["Bark", "FirLeaves"]),
                                         mesh_collider(out, mesh.name, collision)]))
    ents.append(entity("Trees", children=chunks))
    ents.append(road_ends_entity(out, forest_boards(graph, grids)))
    ents.append(CR.entity_tree(out, crashables, entity, comp))
    ents.append(TN.entity_tree(out, graph, grids, entity, comp))
    ents.append(entity("InfoZone", components=[comp("InfoZone")]))
    ents.append(entity("SpawnPoint", tag="SpawnPoint", position=zone_spawn_point(graph, "Forest"), rotation=(0, 0, 0)))
    if not omit_roads:
        ents.append(entity("RoadNetwork", components=[comp("RoadNetwork", {"zone": "Forest",
                                                                           "roads": graph.road_data("Forest")})]))
    return {"entities": ents}


def park_scene(out, plan, graph):
    mesh, collision = C.park_props(plan, graph)
    return {"entities": [entity("Park", components=[
        renderer(out, mesh, ["Sidewalk", "Stone", "Water", "Wood", "Metal", "LampGlass", "Bark", "TreeLeaves"]),
        mesh_collider(out, mesh.name, collision)])]}


def world_scene(out, graph, volumes, cities, grids, trees):
    ids = Ids()
    walls, wall_collision = W.walls(graph)
    lod_children = []
    lod_ids = []
    for city in cities:
        eid = ids()
        lod_ids.append(eid)
        lod_children.append(entity(f"LOD_{city.plan.zone}", eid, components=[
            comp("ZoneLODInfo", {"sceneIndex": L.INDEX[city.plan.zone]}),
            renderer(out, city.lod_mesh(), ["LodBuilding", "LodGround"])]))
    forest_lod = T.lod_mesh(grids, "LOD_Forest", ["Ground", "Trees"])
    F.lod_trees(forest_lod, trees)
    eid = ids()
    lod_ids.append(eid)
    lod_children.append(entity("LOD_Forest", eid, components=[
        comp("ZoneLODInfo", {"sceneIndex": L.INDEX["Forest"]}), renderer(out, forest_lod, ["LodGround", "LodTrees"])]))
    trigger_children = [trigger_entity(v, L.INDEX[v.scene]) if v.scene else _wait_entity(v)
                        for v in volumes if not v.subzone]
    return {"entities": [
        entity("FarGround", layer="Terrain", components=[renderer(out, W.far_ground(), ["FarGround", "FirLeaves"])]),
        entity("Walls", components=[renderer(out, walls, ["Stone", "Hedge", "FenceWood"]), mesh_collider(out, "World_Walls", wall_collision)]),
        entity("ZoneLODs", ids(), components=[comp("ZoneLODsLoader", {"zoneLODs": [{"ref": i} for i in lod_ids]})],
               children=lod_children),
        entity("ZoneTriggers", children=trigger_children),
    ]}


def _wait_entity(v):
    return entity(v.name, layer="ZoneTrigger", position=v.centre, rotation=(0.0, v.heading, 0.0),
                  components=[comp("BoxCollider", {"isTrigger": True, "size": list(map(_r, v.size))}),
                              comp("ZoneTrigger", {"sceneIndex": -1, "isSubzone": False, "triggerMode": "LoadingWait"})])


# The checkpoint circuit through City_B, as the street crossings it turns at: (column of
# CITY_B.xs, row of CITY_B.zs). It winds east and north through the east blocks, comes back west
# along the north street, down the middle street and over to the start: 780 m with ten turns and
# one crossing of itself. The west street and the south street lie in the forest's load volumes,
# so the circuit keeps off them: a lap never streams the forest in.
CHECKPOINT_ROUTE = [(2, 1), (3, 1), (3, 2), (2, 2), (2, 3), (3, 3), (3, 4), (2, 4), (1, 4), (1, 3), (1, 2), (2, 2), (2, 1)]
GATE_DEPTH = 2.0  # m along the road: the trigger's thickness
GATE_MARGIN = 1.0  # m the trigger reaches past each edge of the road
GATE_JUNCTION_CLEARANCE = 14.0  # m from a crossing's centre to a gate
GATE_START_CLEARANCE = 15.0  # m from any start point to a gate's centre


def checkpoint_gate_volume(x, y, z, heading, half_width):
    """A gate's trigger as a streaming volume shape, for the overlap checks."""
    return SV.Volume("gate", None, None, (x, y + 2.5, z), (2 * half_width + 2 * GATE_MARGIN, 5.0, GATE_DEPTH), heading)


def checkpoint_gate_problems(x, z, heading, half_width, volumes, starts):
    """Why a gate there would be in the way: a start point near it, a zone volume under it."""
    problems = []
    for name, _, pos in starts:
        if math.hypot(pos[0] - x, pos[2] - z) < GATE_START_CLEARANCE:
            problems.append(f"{name} is under it")
    gate = checkpoint_gate_volume(x, L.CITY_Y["City_B"], z, heading, half_width)
    for v in volumes:
        if m.polygons_overlap(gate.footprint(GATE_MARGIN), v.footprint()):
            problems.append(f"it is over the zone volume {v.name}")
    return problems


def checkpoint_gates(graph, volumes, starts):
    """The gates of the circuit, one per stretch of CHECKPOINT_ROUTE, in driving order: (x, z,
    heading, half width of the road). Each stands as near its stretch's middle as it can while
    keeping clear of the start points and the zone volumes; the first stands ahead of the
    checkpoint start."""
    p = L.CITY_B
    (sx, _, sz), _ = checkpoint_start()
    gates = []
    for (ca, ra), (cb, rb) in zip(CHECKPOINT_ROUTE, CHECKPOINT_ROUTE[1:]):
        ax, az, bx, bz = p.xs[ca], p.zs[ra], p.xs[cb], p.zs[rb]
        length = math.hypot(bx - ax, bz - az)
        ux, uz = (bx - ax) / length, (bz - az) / length
        heading = math.degrees(math.atan2(ux, uz))
        lo, hi = GATE_JUNCTION_CLEARANCE, length - GATE_JUNCTION_CLEARANCE
        if not gates:  # the stretch the car starts on: ahead of it
            lo = max(lo, (sx - ax) * ux + (sz - az) * uz + GATE_START_CLEARANCE)
        middle = (lo + hi) / 2
        candidates = sorted((lo + i for i in range(int(hi - lo) + 1)), key=lambda t: (abs(t - middle), t))
        chosen = None
        for t in candidates:
            x, z = ax + ux * t, az + uz * t
            _, _, seg = R.nearest_on_roads(graph, x, z, "City_B")
            if not checkpoint_gate_problems(x, z, heading, seg.half_width, volumes, starts):
                chosen = (round(x, 2), round(z, 2), round(heading, 2), seg.half_width)
                break
        assert chosen, f"no place for a gate between {(ax, az)} and {(bx, bz)}"
        gates.append(chosen)
    return gates


CHECKPOINT_BEAM_HEIGHT = 70.0  # m: the column of light over a gate clears the tallest buildings
# The guiding arrow is drawn by a camera of its own over the main view, far under the world
# where the main camera never sees it (its far clip is 1 200 m).
ARROW_RIG_POSITION = (0.0, -5000.0, 0.0)
ARROW_CAMERA_OFFSET = (0.0, 2.2, -7.2)  # from the arrow, which sits at the rig's origin
ARROW_CAMERA_PITCH = 23.5  # degrees down: the arrow shows a little above the middle of the view (38 % from its top, clear of the HUD at every aspect), seen from above


def arrow_mesh():
    """A fat arrow pointing along +z: a shaft and a head, 1.6 m long, 0.25 m thick."""
    mesh = Mesh("CheckpointArrow", ["Arrow", "Rim"], precision=3)
    mesh.box("Arrow", "Arrow", (0.0, 0.0, -0.35), (0.36, 0.25, 0.9), bottom=True)
    h = 0.125
    head = [(-0.55, 0.1), (0.55, 0.1), (0.0, 0.8)]
    top = [(x, h, z) for x, z in head]
    bottom = [(x, -h, z) for x, z in head]
    mesh.face("Arrow", top, (0.0, 1.0, 0.0))
    mesh.face("Arrow", bottom, (0.0, -1.0, 0.0))
    for (ax, az), (bx, bz) in zip(head, head[1:] + head[:1]):
        nx, nz = bz - az, -(bx - ax)
        n = math.hypot(nx, nz)
        mesh.face("Rim", [(ax, -h, az), (bx, -h, bz), (bx, h, bz), (ax, h, az)], (nx / n, 0.0, nz / n))
    return mesh


def checkpoints_scene(out, graph, volumes, starts):
    ids = Ids()
    arches = {}
    children = []
    y = L.CITY_Y["City_B"]
    beam = Mesh("CheckpointBeam", ["Beam"], precision=3)
    beam.box("Beam", "Beam", (0.0, 6.0 + CHECKPOINT_BEAM_HEIGHT / 2, 0.0), (1.6, CHECKPOINT_BEAM_HEIGHT, 1.6))
    beam_path = out.mesh(beam)
    for i, (x, z, heading, hw) in enumerate(checkpoint_gates(graph, volumes, starts)):
        if hw not in arches:
            mesh = Mesh(f"CheckpointArch_{int(hw * 2)}m", ["Metal", "Banner"], precision=3)
            for side in (-1, 1):
                mesh.box("Metal", "Metal", (side * (hw + 1.2), 2.6, 0.0), (0.3, 5.2, 0.3))
            mesh.box("Banner", "Banner", (0.0, 5.0, 0.0), (2 * hw + 2.7, 0.8, 0.15), bottom=True)
            arches[hw] = out.mesh(mesh)
        gate = checkpoint_gate_volume(x, y, z, heading, hw)
        children.append(entity(f"Checkpoint_{i:02d}", tag="Checkpoint", layer="Waypoint", position=(x, y, z),
                               rotation=(0, heading, 0),
                               components=[comp("BoxCollider", {"isTrigger": True, "size": [_r(v) for v in gate.size],
                                                                "center": [0, 2.5, 0]}),
                                           comp("Waypoint")],
                               children=[entity("Arch", components=[comp("MeshRenderer", {
                                   "mesh": arches[hw], "materials": [MAT.path("Metal"), MAT.path("CheckpointBanner")]})]),
                                   entity("Beam", components=[comp("MeshRenderer", {
                                       "mesh": beam_path, "materials": [MAT.path("CheckpointBeam")]})])]))
    arrow_id, cp_id = ids(), ids()
    cx, cy, cz = ARROW_CAMERA_OFFSET
    rig = entity("ArrowRig", position=ARROW_RIG_POSITION, children=[
        entity("ArrowCamera", position=(cx, cy, cz), rotation=(ARROW_CAMERA_PITCH, 0, 0), components=[
            comp("Camera", {"fieldOfView": 50, "nearClip": 0.1, "farClip": 20, "clearFlags": "DepthOnly",
                            "cullingMask": ["CheckpointArrow"], "depth": 1})]),
        entity("Arrow", arrow_id, layer="CheckpointArrow", components=[
            comp("Arrow", {"rotationSpeed": 8}),
            renderer(out, arrow_mesh(), ["CheckpointArrow", "CheckpointArrowRim"])]),
    ])
    return {"entities": [entity("Checkpoints", cp_id, components=[comp("Checkpoints", {"arrow": {"ref": arrow_id}})],
                                children=children), rig]}


# ----- game, menu, workshop -----

def game_scene():
    return {"entities": [
        entity("Main Camera", 1, tag="MainCamera", position=(59.42, 3.0, 62.0), rotation=(12, -90, 0), components=[
            comp("Camera", {"fieldOfView": 60, "fieldOfViewOnShortSide": True, "nearClip": 0.3, "farClip": 1200,
                            "clearFlags": "Sky", "cullingMask": "Everything"}),
            comp("VehicleTarvekCameraController", {"mode": "SmoothFollow", "distance": 6.0, "height": 2.2}),
            comp("CurveFOV")]),
        entity("Sun", 2, rotation=(50, -30, 0), components=[
            comp("Light", {"type": "Directional", "color": "#FFF4E0", "intensity": 1.0}),
            comp("RenderEnvironment", {"skyColor": "#5C8FDB", "horizonColor": "#C2D6EB", "ambientSky": "#8A99A1",
                                       "ambientGround": "#4D4740", "ambientIntensity": 1.0, "fog": True,
                                       "fogStart": 150, "fogEnd": 1150})]),
        # The wait panel (shown when the player outruns a zone load) and the loading screen,
        # which fills while the world assembles and goes when the game scene is announced.
        {"template": "templates/WaitScreen.json", "name": "WaitScreen"},
        {"template": "templates/LoadingScreen.json", "name": "LoadingBar"},
        # Puts a car that has fallen out of the world back on the zone's spawn point.
        entity("Lifeguard", 6, components=[comp("Lifeguard")]),
        entity("TrafficManager", 7, components=[comp("TrafficManager", {"carCount": TL.TRAFFIC_CARS})]),
        entity("GameMenuReferences", 8, components=[
            comp("GameMenuReferences", {"itsManager": {"ref": 7}, "trafficSpawner": "templates/TrafficSpawner.json",
                                        "reverbFilter": {"ref": 9}})]),
        # The reverb of the game's audio; the tunnels switch it on while the car is inside.
        entity("TunnelReverb", 9, components=[comp("AudioReverbFilter", {"enabled": False})]),
        {"template": "templates/HUD.json", "name": "HUD"},
        # The pause screen (hand-written template, docs/pause-menu.md): its panel, the settings
        # widgets, resume and exit, and the scene's music.
        {"template": "templates/PauseMenu.json", "name": "PauseMenu"},
    ]}


WORKSHOP_CAR_AT = (0.0, 0.12, 0.0)  # on the turntable's top
WORKSHOP_TURN_SECONDS = 30.0  # one turn of the turntable


def workshop_scene(out, cars):
    """The workshop: a garage room with the player's car on a slowly turning turntable under a
    lamp and two fills, and the screen (WorkshopUI) with the colour picker, the video-reward and
    drive buttons. The pop-up questions are the notifications manager's, shown over this screen."""
    room = Mesh("Workshop_Room", ["Floor", "Wall", "Ceiling", "Metal"], precision=3)
    w, d, h = 16.0, 20.0, 4.5  # deep enough that the camera stands inside
    # The room is seen from inside: faces look inwards.
    room.face("Floor", [(-w / 2, 0, -d / 2), (w / 2, 0, -d / 2), (w / 2, 0, d / 2), (-w / 2, 0, d / 2)], (0, 1, 0),
              [(0, 0), (w / 2, 0), (w / 2, d / 2), (0, d / 2)])
    room.face("Ceiling", [(-w / 2, h, -d / 2), (w / 2, h, -d / 2), (w / 2, h, d / 2), (-w / 2, h, d / 2)], (0, -1, 0))
    for corners, normal in (([(-w / 2, 0, d / 2), (w / 2, 0, d / 2), (w / 2, h, d / 2), (-w / 2, h, d / 2)], (0, 0, -1)),
                            ([(-w / 2, 0, -d / 2), (w / 2, 0, -d / 2), (w / 2, h, -d / 2), (-w / 2, h, -d / 2)], (0, 0, 1)),
                            ([(w / 2, 0, -d / 2), (w / 2, 0, d / 2), (w / 2, h, d / 2), (w / 2, h, -d / 2)], (-1, 0, 0)),
                            ([(-w / 2, 0, -d / 2), (-w / 2, 0, d / 2), (-w / 2, h, d / 2), (-w / 2, h, -d / 2)], (1, 0, 0))):
        room.face("Wall", corners, normal)
    props.prism(room, "Metal", 0.0, 0.0, 0.0, 3.2, 0.12, 24)  # the turntable
    for x in (-5.5, 5.5):  # shelves along the side walls
        for y in (0.9, 1.8, 2.7):
            room.box("Metal", "Metal", (x + (0.6 if x > 0 else -0.6), y, 2.0), (0.5, 0.06, 5.0))
    ids = Ids()
    car_id, body_id = ids(), ids()
    picker_id, area_id, hue_id, sv_marker_id, hue_marker_id, preview_id = (ids() for _ in range(6))
    body, trim, interior = cars.player
    car = entity("WorkshopCar", car_id, position=WORKSHOP_CAR_AT, components=[
        comp("CarStatus", {"rendererBody": {"ref": body_id}, "defaultCarColor": PLAYER_DEFAULT_COLOUR})],
        children=[
            _wheels(cars.wheel, with_ids=False),
            entity("Body", body_id, components=[comp("MeshRenderer", {"mesh": body, "materials": [MAT.path("CarPaint")]})]),
            entity("Trim", components=[comp("MeshRenderer", {"mesh": trim, "materials": [MAT.path(n) for n in BODY_MATERIALS]})]),
            entity("Interior", components=[
                comp("MeshRenderer", {"mesh": interior, "materials": [MAT.path(n) for n in INTERIOR_MATERIALS]})], children=[
                entity("SteeringWheel", position=CAR.STEERING_WHEEL_AT, rotation=(CAR.STEERING_WHEEL_PITCH, 0, 0), components=[
                    comp("MeshRenderer", {"mesh": cars.steering_wheel, "materials": [MAT.path("CarDash")]})])]),
        ])
    return {"entities": [
        entity("Room", components=[renderer(out, room, ["GarageFloor", "GarageWall", "GarageCeiling", "Metal"])]),
        entity("Turntable", rotation=(0, 150, 0), components=[
            comp("TweenRotation", {"from": [0, 150, 0], "to": [0, 510, 0], "duration": WORKSHOP_TURN_SECONDS,
                                   "style": "Loop", "ignoreTimeScale": False})],
               children=[car]),
        # Landscape: the car left of the screen's panel; portrait: above the panel, seen wider.
        entity("Main Camera", tag="MainCamera", position=(2.0, 2.9, -7.6), rotation=(19, 0, 0), components=[
            comp("Camera", {"fieldOfView": 50, "nearClip": 0.1, "farClip": 60, "clearFlags": "SolidColor",
                            "backgroundColor": "#202428"}),
            comp("WorkshopCamera", {"portraitPosition": [0.0, 2.9, -7.6], "portraitRotation": [31, 0, 0],
                                    "portraitFieldOfView": 72})]),
        entity("Lamp", position=(0.0, 4.2, 0.0), components=[
            comp("Light", {"type": "Point", "color": "#FFF1DC", "intensity": 1.6, "range": 14})]),
        entity("LampFrontLeft", position=(-3.5, 3.6, -3.5), components=[
            comp("Light", {"type": "Point", "color": "#FFF6EA", "intensity": 0.9, "range": 10})]),
        entity("LampFrontRight", position=(3.5, 3.6, -3.5), components=[
            comp("Light", {"type": "Point", "color": "#EAF1FF", "intensity": 0.9, "range": 10})]),
        entity("Fill", rotation=(60, 20, 0), components=[
            comp("Light", {"type": "Directional", "color": "#C8D4E0", "intensity": 0.45}),
            comp("RenderEnvironment", {"ambientSky": "#7D7A75", "ambientGround": "#4A4743", "ambientIntensity": 1.0,
                                       "fog": False})]),
        workshop_ui(ids, car_id, picker_id, area_id, hue_id, sv_marker_id, hue_marker_id, preview_id),
    ]}


def _label(name, key, size, font_size, anchor="Center", position=(0, 0), color=None, bold=True, portrait=None):
    fields = {"key": key, "fontSize": font_size, "shrinkToFit": True, "anchor": anchor,
              "position": list(position), "size": list(size)}
    if bold:
        fields["font"] = "Bold"
    if color:
        fields["color"] = color
    comps = [comp("Label", fields)]
    if portrait:
        comps.append(comp("PortraitPlacement", portrait))
    return entity(name, layer="UI", components=comps)


def _workshop_button(name, control, key, anchor_min, anchor_max, position, size, text_color):
    return entity(name, layer="UI", components=[
        comp("Sprite", {"atlas": "Hud", "spriteName": "button", "spriteType": "Sliced", "anchorMin": anchor_min,
                        "anchorMax": anchor_max, "pivot": [0.5, 0], "position": list(position), "size": list(size),
                        "raycastTarget": True}),
        comp("Button", {"pressedSprite": "button_pressed", "hoverColor": [0.92, 0.92, 0.92, 1],
                        "pressedColor": [1, 1, 1, 1], "fadeDuration": 0.08}),
        comp("GUI_Workshop_Buttons", {"workshopControl": control})],
        children=[entity("Text", layer="UI", components=[
            comp("Label", {"key": key, "font": "Bold", "fontSize": 28, "anchor": "Stretch", "size": [-24, -12],
                           "shrinkToFit": True, "color": text_color})])])


def workshop_ui(ids, car_id, picker_id, area_id, hue_id, sv_marker_id, hue_marker_id, preview_id):
    """The workshop's screen. Landscape: a panel on the right with the picker over the two
    buttons, the car to its left. Portrait: the same panel along the bottom, the car above it."""
    marker = {"atlas": "Menu", "spriteName": "marker_ring", "size": [28, 28]}
    area = entity("SaturationValue", area_id, layer="UI", components=[
        comp("Sprite", {"atlas": "Menu", "spriteName": "white", "anchor": "TopLeft", "pivot": [0, 1],
                        "position": [0, 0], "size": [260, 260], "raycastTarget": True})], children=[
        entity("Saturation", layer="UI", components=[
            comp("Sprite", {"atlas": "Menu", "spriteName": "gradient_saturation", "anchor": "Stretch", "size": [0, 0]})]),
        entity("Value", layer="UI", components=[
            comp("Sprite", {"atlas": "Menu", "spriteName": "gradient_value", "anchor": "Stretch", "size": [0, 0]})]),
        entity("Marker", sv_marker_id, layer="UI", components=[comp("Sprite", dict(marker))]),
    ])
    hue = entity("Hue", hue_id, layer="UI", components=[
        comp("Sprite", {"atlas": "Menu", "spriteName": "hue_bar", "anchor": "TopLeft", "pivot": [0, 1],
                        "position": [280, 0], "size": [44, 260], "raycastTarget": True})], children=[
        entity("Marker", hue_marker_id, layer="UI", components=[
            comp("Sprite", {"atlas": "Menu", "spriteName": "marker_ring", "size": [40, 20]})]),
    ])
    preview = entity("Preview", preview_id, layer="UI", components=[
        comp("Sprite", {"atlas": "Menu", "spriteName": "white", "anchor": "TopLeft", "pivot": [0, 1],
                        "position": [0, -272], "size": [324, 28]})])
    picker = entity("ColorPicker", picker_id, layer="UI", components=[
        comp("Widget", {"anchor": "Top", "pivot": [0.5, 1], "position": [0, -76], "size": [324, 300]}),
        comp("ColorPicker", {"saturationValueArea": {"ref": area_id}, "hueBar": {"ref": hue_id},
                             "saturationValueMarker": {"ref": sv_marker_id}, "hueMarker": {"ref": hue_marker_id},
                             "preview": {"ref": preview_id}})], children=[area, hue, preview])
    panel = entity("pnWorkshop", layer="UI", components=[
        comp("Sprite", {"atlas": "Menu", "spriteName": "panel", "spriteType": "Sliced", "anchor": "Right",
                        "pivot": [1, 0.5], "position": [-28, 0], "size": [400, 620], "raycastTarget": True}),
        comp("PortraitPlacement", {"anchor": "Bottom", "pivot": [0.5, 0], "position": [0, 28], "size": [660, 590]})],
        children=[
            _label("Title", "chooseColour", (-48, 44), 32, anchor="StretchTop", position=(0, -22)),
            picker,
            _workshop_button("VideoReward", "VIDEO_REWARD", "paintWithVideo", [0, 0], [1, 0], (0, 112), (-48, 72),
                             "#F28C1A"),
            _workshop_button("Drive", "DRIVE", "drive", [0, 0], [1, 0], (0, 28), (-48, 72), "#FFFFFF"),
        ])
    return entity("WorkshopUI", layer="UI", components=[
        comp("UiRoot", {"referenceResolution": [1280, 720], "scaleMode": "MatchShortSide"}),
        comp("GUI_Workshop", {"currentCarStatus": {"ref": car_id}, "colorPicker": {"ref": picker_id}})], children=[
        entity("pnSafe", layer="UI", components=[comp("Panel", {"anchor": "Stretch", "size": [0, 0], "safeArea": True})],
               children=[
                   _label("Heading", "workshop", (360, 56), 40, anchor="TopLeft", position=(212, -44),
                          portrait={"anchor": "Top", "position": [0, -44]}),
                   panel]),
    ])


def menu_scene(out, cars):
    """The menu scene: a street of the city behind the menu's screen, with the player's car parked
    on the road, turned towards the camera (no physics: only its meshes)."""
    back = Mesh("Menu_Backdrop", ["Asphalt", "Sidewalk", "Grass"] + C.B.SUBMESHES + ["Bark", "Leaves"], precision=3)
    grass = [(-60, -0.05, -20), (60, -0.05, -20), (60, -0.05, 80), (-60, -0.05, 80)]
    back.face("Grass", grass, (0, 1, 0), [(p[0] / 10, p[2] / 10) for p in grass])
    road = [(-60, 0, 6), (60, 0, 6), (60, 0, 13), (-60, 0, 13)]
    back.face("Asphalt", road, (0, 1, 0), [(p[0] / 8, p[2] / 8) for p in road])
    back.box("Sidewalk", "Sidewalk", (0, 0.05, 16), (120, 0.2, 6), uv_scale=4.0)
    rng = random.Random(5)
    for x, h, facade in ((-26, 12.5, 0), (-13, 21.5, 2), (0, 9.5, 4), (12, 24.5, 0), (25, 15.5, 2)):
        C.B.add_building(back, (x, 0.15 + h / 2, 26), (11, h, 12), facade, rng, pitched=h < 10)
    for x in (-32, -19, -6, 6, 19, 32):
        props.round_tree(back, None, x, 0.1, 17.5, 6.5)
    return {"entities": [
        entity("Backdrop", components=[renderer(out, back, ["Asphalt", "Sidewalk", "CityGrass"] + C.B.MATERIALS +
                                                ["Bark", "TreeLeaves"])]),
        entity("Main Camera", tag="MainCamera", position=(0.0, 1.9, -1.0), rotation=(-5, 0, 0), components=[
            comp("Camera", {"fieldOfView": 60, "nearClip": 0.3, "farClip": 400, "clearFlags": "Sky"})]),
        entity("Sun", rotation=(40, -40, 0), components=[
            comp("Light", {"type": "Directional", "color": "#FFE8CC", "intensity": 1.0}),
            comp("RenderEnvironment", {"skyColor": "#6E9BDF", "horizonColor": "#E0C9B0", "ambientSky": "#8C98A0",
                                       "ambientGround": "#50483F", "ambientIntensity": 1.0, "fog": True,
                                       "fogStart": 60, "fogEnd": 380})]),
        _showcase_car(cars),
        menu_ui.screen(),
    ]}


def _showcase_car(meshes):
    body, trim, interior = meshes.player
    return entity("ShowcaseCar", position=(2.0, 0.0, 7.8), rotation=(0, -125, 0), children=[
        _wheels(meshes.wheel),
        entity("Body", components=[comp("MeshRenderer", {"mesh": body, "materials": [MAT.path("CarPaint")]})]),
        entity("Trim", components=[comp("MeshRenderer", {"mesh": trim, "materials": [MAT.path(n) for n in BODY_MATERIALS]})]),
        entity("Interior", components=[
            comp("MeshRenderer", {"mesh": interior, "materials": [MAT.path(n) for n in INTERIOR_MATERIALS]})]),
    ])


# ----- cars -----

WHEELS = [("WheelFL", 11, -CAR.WHEEL_X, CAR.WHEEL_Z), ("WheelFR", 12, CAR.WHEEL_X, CAR.WHEEL_Z),
          ("WheelRL", 13, -CAR.WHEEL_X, -CAR.WHEEL_Z), ("WheelRR", 14, CAR.WHEEL_X, -CAR.WHEEL_Z)]
BODY_MATERIALS = ["CarTrim", "CarGlass", "HeadLamp", "TailLamp", "CarPlate", "CarMirror"]
INTERIOR_MATERIALS = ["CarInterior", "CarSeat", "CarDash", "CarGauge"]


def wheel_renderer(wheel_path):
    return comp("MeshRenderer", {"mesh": wheel_path, "materials": [MAT.path("Tyre"), MAT.path("Rim")]})


def _wheels(wheel_path, with_ids=True):
    return entity("Wheels", 10 if with_ids else None, children=[
        entity(n, i if with_ids else None, position=(x, CAR.WHEEL_RADIUS, z), components=[wheel_renderer(wheel_path)])
        for n, i, x, z in WHEELS])


class CarMeshes:
    """The car meshes' file paths (written into `out`), with the figures the templates need."""

    def __init__(self, out):
        self.wheel = out.mesh(CAR.wheel_mesh())
        self.brake_lamp = out.mesh(CAR.brake_lamp_mesh())
        self.steering_wheel = out.mesh(CAR.steering_wheel_mesh())
        paint, trim, interior, tails = CAR.body_meshes(CAR.COMPACT, "CompactCar", dentable=True)
        CAR.interior(CAR.COMPACT, interior)
        self.player = (out.mesh(paint), out.mesh(trim), out.mesh(interior))
        self.tail_lamps = tails
        self.triangles = {"CompactCar": paint.triangle_count() + trim.triangle_count() + interior.triangle_count()}
        self.traffic = []
        for shape in CAR.TRAFFIC_SHAPES:
            # The compact too has meshes of its own: the player's is cut finer for its dents,
            # which traffic (never dented) would draw a hundred times for nothing.
            name = f"Traffic{shape.name}"
            p, t, _, _ = CAR.body_meshes(shape, name)
            self.traffic.append((out.mesh(p), out.mesh(t)))
            self.triangles[name] = p.triangle_count() + t.triangle_count()
        self.wheel_triangles = CAR.wheel_mesh().triangle_count()


# The player car's parts by id; the root components refer to them.
PLAYER_BODY_ID, PLAYER_TRIM_ID = 30, 31
BRAKE_LAMP_IDS = (41, 42)
STEERING_WHEEL_ID = 51
DRIVER_JOINT_ID = 62
CRASH_SOUND_ID = 70

# Where the camera positions of the player car sit (car-local; the root is on the ground under
# the middle of the car). The driver's eye, just ahead of the seat's headrest; the bonnet view
# a little above the bonnet's rear, ahead of the windscreen; the wheel view outside the left
# flank, low and behind the front wheel so that the road ahead fills most of the picture.
CAMERA_DRIVER_SEAT = CAR.DRIVER_EYE
CAMERA_BONNET = (0.0, 1.12, 1.02)
CAMERA_BONNET_PITCH = 4.0
CAMERA_WHEEL = (-1.08, 0.52, -0.15)
CAMERA_WHEEL_YAW = 3.0
CAMERA_THIRD_PERSON = (0.0, 1.8, -4.7)

# Root components of the player car, in this order; any other component the template has is kept
# after them.
PLAYER_DEFAULT_COLOUR = [0.75, 0.1, 0.08, 1]  # the paint of a car never painted in the workshop
PLAYER_COMPONENTS = ["RigidBody", "BoxCollider", "VehicleTarvekInput", "VehicleController", "VehicleDamage",
                     "VehicleAudio", "CarStatus", "CarCrashEffects"]


def compact_car(meshes, existing):
    """The player car template. Its root components are the generator's; components others added
    to the template's root are kept."""
    body, trim, interior = meshes.player
    wheels = [{"ref": i} for _, i, _, _ in WHEELS]
    fields = {
        "RigidBody": {"mass": 1200, "angularDrag": 0.05},
        "BoxCollider": {"size": [1.7, 0.8, 4.0], "center": [0, 0.6, 0]},
        "VehicleTarvekInput": {"currentCar": {"ref": 1}, "brakeLights": [{"ref": i} for i in BRAKE_LAMP_IDS],
                               "timeBreaking": 0.5},
        "VehicleController": {"wheelVisuals": wheels},
        # The paint and the trim dent where the car is hit; the repair takes them back.
        "VehicleDamage": {"deformedRenderers": [{"ref": PLAYER_BODY_ID}, {"ref": PLAYER_TRIM_ID}]},
        "VehicleAudio": None,
        "CarStatus": {"CoM": {"ref": 2}, "rendererBody": {"ref": PLAYER_BODY_ID},
                      "defaultCarColor": PLAYER_DEFAULT_COLOUR, "steeringWheelMax": 520,
                      "SteeringWheels": [{"ref": STEERING_WHEEL_ID}], "speedMaxFOV": 22.3,
                      "fovAnimationCurve": [[0, 60], [1, 80]], "multiplier": 1.0,
                      "thirdPersionCameraDistance": 4.7, "thirdPersonCameraHeight": 1.3},
        "CarCrashEffects": {"crashSound": {"ref": CRASH_SOUND_ID}, "shakeJoint": {"ref": DRIVER_JOINT_ID}},
    }
    comps = [comp(t, fields[t]) for t in PLAYER_COMPONENTS]
    for c in (existing or {}).get("components", []):
        if c.get("type") not in PLAYER_COMPONENTS:
            comps.append(c)
    lamps = [entity(name, i, position=(x, y, z - 0.02), scale=(0, 0, 0), components=[
        comp("MeshRenderer", {"mesh": meshes.brake_lamp, "materials": [MAT.path("BrakeLamp")]})])
        for (name, i), (x, y, z) in zip((("BrakeLightL", 41), ("BrakeLightR", 42)), meshes.tail_lamps)]
    return {
        "id": 1,
        "name": "CompactCar",
        "layer": "PlayerCar",
        "components": comps,
        "children": [
            entity("CoM", 2, position=(0, 0.5, 0.25)),
            _wheels(meshes.wheel),
            entity("Body", PLAYER_BODY_ID, layer="CarBody", components=[
                comp("MeshRenderer", {"mesh": body, "materials": [MAT.path("CarPaint")]})]),
            entity("Trim", PLAYER_TRIM_ID, layer="CarBody", components=[
                comp("MeshRenderer", {"mesh": trim, "materials": [MAT.path(n) for n in BODY_MATERIALS]})]),
            entity("BrakeLights", 40, children=lamps),
            entity("Interior", 50, layer="PlayerCar", components=[
                comp("MeshRenderer", {"mesh": interior, "materials": [MAT.path(n) for n in INTERIOR_MATERIALS]})],
                children=[entity("SteeringWheel", STEERING_WHEEL_ID, layer="PlayerCar", position=CAR.STEERING_WHEEL_AT,
                                 rotation=(CAR.STEERING_WHEEL_PITCH, 0, 0), components=[
                                     comp("MeshRenderer", {"mesh": meshes.steering_wheel,
                                                           "materials": [MAT.path("CarDash")]})])]),
            entity("CameraPositions", 60, children=[
                entity("DriverSeat", 61, position=CAMERA_DRIVER_SEAT, components=[
                    comp("CarCameraPosition", {"position": "DriverSeat", "cameraMode": "Fixed",
                                               "jointTransform": {"ref": DRIVER_JOINT_ID}})],
                    children=[entity("DriverSeatJoint", DRIVER_JOINT_ID)]),
                entity("LeftFrontWheel", 63, position=CAMERA_WHEEL, rotation=(1, CAMERA_WHEEL_YAW, 0), components=[
                    comp("CarCameraPosition", {"position": "LeftFrontWheel", "cameraMode": "Fixed"})]),
                entity("Bonnet", 64, position=CAMERA_BONNET, rotation=(CAMERA_BONNET_PITCH, 0, 0), components=[
                    comp("CarCameraPosition", {"position": "Bonnet", "cameraMode": "Fixed"})]),
                entity("ThirdPerson", 65, position=CAMERA_THIRD_PERSON, components=[
                    comp("CarCameraPosition", {"position": "ThirdPerson", "cameraMode": "SmoothFollow",
                                               "smoothTarget": {"ref": 2}})]),
            ]),
            entity("CrashSound", CRASH_SOUND_ID, position=(0, 0.6, 0), components=[
                comp("AudioSource", {"clip": "audio/Crash.wav", "playOnAwake": False, "spatialBlend": 0.5,
                                     "minDistance": 8})]),
        ],
    }


# Body colours of the traffic: the spawner's CarsColors gives each new car one of them at random
# (paint group 0). Common car colours, none of them the player car's default blue.
TRAFFIC_COLOURS = ["#E9E9E6", "#1D1E21", "#9A9EA3", "#50555B", "#A8191C", "#1E3F7C", "#2E5B3B", "#C8B68C",
                   "#6A2B36", "#D9A21F", "#6F9CC4", "#B45A1E"]
TRAFFIC_BODY_ID = 30
TRAFFIC_TRIM_ID = 31
TRAFFIC_CAR_TEMPLATE = "templates/TrafficCar.json"


def traffic_car(meshes):
    """The traffic car: the common wheels under one of the traffic body shapes, which its
    TrafficBodyShapes picks when the car is made; painted by its PaintCar (paint group 0)."""
    first_body, first_trim = meshes.traffic[0]
    return {
        "id": 1,
        "name": "TrafficCar",
        "layer": "TrafficCar",
        "components": [
            comp("RigidBody", {"mass": 1200, "angularDrag": 0.05}),
            comp("BoxCollider", {"size": [1.7, 0.8, 4.0], "center": [0, 0.6, 0]}),
            comp("VehicleController", {"wheelVisuals": [{"ref": i} for _, i, _, _ in WHEELS]}),
            # Its engine, heard from the car; the spawner voices only the nearest few.
            comp("VehicleAudio", {"volume": 0.5, "spatialBlend": 1, "minDistance": 6, "maxDistance": 150}),
            comp("TrafficBodyShapes", {"bodyRenderer": {"ref": TRAFFIC_BODY_ID}, "trimRenderer": {"ref": TRAFFIC_TRIM_ID},
                                       "bodyMeshes": [b for b, _ in meshes.traffic],
                                       "trimMeshes": [t for _, t in meshes.traffic]}),
            # Painted by the spawner's colour table when the car is added.
            comp("PaintCar", {"carMaterial": [MAT.path("TrafficPaint")], "carRenderer": [{"ref": TRAFFIC_BODY_ID}],
                              "paintGroup": "paintGroup0"}),
        ],
        "children": [
            _wheels(meshes.wheel),
            entity("Body", TRAFFIC_BODY_ID, components=[
                comp("MeshRenderer", {"mesh": first_body, "materials": [MAT.path("TrafficPaint")]})]),
            entity("Trim", TRAFFIC_TRIM_ID, components=[
                comp("MeshRenderer", {"mesh": first_trim, "materials": [MAT.path(n) for n in BODY_MATERIALS]})]),
        ],
    }


def traffic_spawner(existing):
    """The traffic spawner template: a TrafficSpawner that spawns the traffic car template and the
    traffic colour table (CarsColors) are added when missing; whatever else it has stays as it
    is."""
    spawner = existing or {"name": "TrafficSpawner", "components": []}
    comps = spawner.setdefault("components", [])
    if not any(c.get("type") == "TrafficSpawner" for c in comps):
        comps.append({"type": "TrafficSpawner"})
    # The traffic drives the world's own traffic car (painted by its PaintCar), not the player's.
    for c in comps:
        if c.get("type") == "TrafficSpawner" and "carTemplate" not in c.get("fields", {}):
            c.setdefault("fields", {})["carTemplate"] = TRAFFIC_CAR_TEMPLATE
    if not any(c.get("type") == "CarsColors" for c in comps):
        comps.append({"type": "CarsColors", "fields": {"colorGroup0": list(TRAFFIC_COLOURS)}})
    return spawner


# ----- the start-up scene and the build list (merged into what is there) -----

START_COMPONENTS = [
    ("DontDestroyOnLoad", None),
    ("Data_PlayerSettings", None),
    ("Manager_PlayerSettings", None),
    ("Config_ScenarioLoader", {"spawnZone": "City_A"}),
    ("Manager_ScenarioLoader", None),
    ("Config_CarLoader", None),
    ("Manager_CarLoader", None),
    ("Data_GameMenu", None),
    ("Manager_GameMenu", None),
    ("Manager_Workshop", None),
    ("Manager_Drive", None),
    ("Manager_Ads", None),
    ("Data_MainMenu", None),
    ("Manager_MainMenu", None),
]


def start_scene(existing):
    """The start-up scene with the managers the game needs on its persistent object; components
    already there keep their place and fields."""
    _, _, pos, heading = L.spawn(L.DEFAULT_START_ROW)
    car_loader = {"playerCarPrefab": "templates/CompactCar.json",
                  "carPostitionInitialSpawnPoint": list(pos),
                  "carEulerRotationInitialSpawnPoint": [0, _r(heading), 0]}
    scene = existing or {"entities": []}
    managers = next((e for e in scene["entities"] if e.get("name") == "Managers"), None)
    if managers is None:
        managers = {"id": 1, "name": "Managers", "components": []}
        scene["entities"].insert(0, managers)
    have = {c["type"] for c in managers.setdefault("components", [])}
    comps = managers["components"]
    for ctype, fields in START_COMPONENTS:
        if ctype in have:
            continue
        if ctype == "Config_CarLoader":
            fields = car_loader
        # Keep the order above: insert after the last component that comes before this one.
        order = [t for t, _ in START_COMPONENTS]
        at = len(comps)
        for i, c in enumerate(comps):
            if c["type"] in order and order.index(c["type"]) > order.index(ctype):
                at = i
                break
        comps.insert(at, comp(ctype, fields))
        have.add(ctype)
    return scene


def build_list(existing):
    scenes = existing["scenes"]
    names = [s["name"] for s in scenes]
    for i, name in enumerate(L.SCENES):
        if i < len(names):
            if names[i] != name:
                raise ValueError(f"build.json: index {i} is {names[i]}, the world expects {name}")
        else:
            scenes.append({"name": name, "path": f"scenes/{name}.json"})
    return existing

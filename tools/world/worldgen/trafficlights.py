"""Traffic lights at the cities' main junctions: which junctions get one, the poles and lamp heads
drawn there, and the TrafficLight component the traffic obeys (docs/traffic.md).

Each lit junction has a pole at each of its four corners, set back past the kerb. A pole carries
two heads: one facing the east-west approaches (group 0 of the TrafficLight) and one facing the
north-south ones (group 1), each with a red, an amber and a green lamp. The lamps are their own
entities named "Lamp<group> <colour>"; the TrafficLight scales the lit ones to 1 and the others to
0, so only the housings show where a lamp is off."""

from . import layout as L
from . import materials as MAT
from .mesh import Mesh

# The junctions with lights, as (i, j) of a city's street grid: the crossings of the inner
# streets in City_A, the boulevard's and the fourth street's inner crossings in City_B.
LIT = {
    "City_A": [(1, 1), (1, 3), (2, 2), (3, 1), (3, 3)],
    "City_B": [(1, 1), (2, 1), (1, 3), (2, 3)],
}
TRAFFIC_CARS = 36  # the traffic manager's car count in a traffic game
GREEN_SECONDS = 14.0
AMBER_SECONDS = 3.0
ALL_RED_SECONDS = 2.0
CORNER_SETBACK = 1.6    # m past the road's edge the poles stand
POLE_HEIGHT = 3.4
HEAD_SIZE = (0.34, 1.0, 0.22)   # a head's housing: width, height, depth
LAMP_SIZE = (0.24, 0.24, 0.06)
LAMP_DROP = {"Red": 0.31, "Amber": 0.0, "Green": -0.31}  # m from the head's centre

MAT.MATERIALS.update({
    "SignalRed": {"color": "#FF2A1A", "emission": "#FF2A1A"},
    "SignalAmber": {"color": "#FFB21A", "emission": "#FFB21A"},
    "SignalGreen": {"color": "#2BFF6A", "emission": "#2BFF6A"},
    "SignalHousing": {"color": "#1E2124", "smoothness": 0.4},
})


def lit_nodes(plan):
    """(node id, (x, y, z)) of the junctions of a city that have lights."""
    from .roads import city_node_id
    return [(city_node_id(plan, i, j), (plan.xs[i], plan.y, plan.zs[j])) for i, j in LIT.get(plan.zone, [])]


def _housing_mesh():
    mesh = Mesh("TrafficLight_Pole", ["Housing"], precision=3)
    mesh.box("Housing", "Housing", (0.0, POLE_HEIGHT / 2, 0.0), (0.14, POLE_HEIGHT, 0.14))
    return mesh


def _head_mesh():
    mesh = Mesh("TrafficLight_Head", ["Housing"], precision=3)
    mesh.box("Housing", "Housing", (0.0, 0.0, 0.0), HEAD_SIZE, bottom=True)
    return mesh


def _lamp_mesh():
    mesh = Mesh("TrafficLight_Lamp", ["Lamp"], precision=3)
    mesh.box("Lamp", "Lamp", (0.0, 0.0, 0.0), LAMP_SIZE, bottom=True)
    return mesh


def light_entities(out, plan, graph, entity, comp, renderer):
    """The scene entities of a city's traffic lights (entity, comp and renderer: the scene builders)."""
    pole, head, lamp = _housing_mesh(), _head_mesh(), _lamp_mesh()
    ents = []
    for index, (nid, (x, y, z)) in enumerate(lit_nodes(plan)):
        # How far the corners lie from the node: the widest road there, plus the setback.
        half = max(seg.half_width for seg in graph.segments if nid in (seg.a, seg.b)) + CORNER_SETBACK
        children = []
        for cx, cz in ((1, 1), (-1, 1), (-1, -1), (1, -1)):
            heads = []
            # Group 0 (east-west traffic) sees a head facing along x, group 1 one facing along z;
            # each head faces the traffic coming towards it from across the junction.
            for group, heading in ((0, 90.0 if cx < 0 else -90.0), (1, 0.0 if cz < 0 else 180.0)):
                lamps = [entity(f"Lamp{group} {colour}", position=(0.0, drop, HEAD_SIZE[2] / 2 + 0.02),
                                components=[renderer(out, lamp, [f"Signal{colour}"])])
                         for colour, drop in LAMP_DROP.items()]
                heads.append(entity(f"Head{group}", position=(0.0, POLE_HEIGHT - 0.6, 0.0), rotation=(0.0, heading, 0.0),
                                    components=[renderer(out, head, ["SignalHousing"])], children=lamps))
            children.append(entity("Pole", position=(cx * half, 0.0, cz * half),
                                   components=[renderer(out, pole, ["SignalHousing"])], children=heads))
        ents.append(entity(f"TrafficLight {nid}", position=(x, y, z), layer="Props", components=[
            comp("TrafficLight", {"node": nid, "greenSeconds": GREEN_SECONDS, "amberSeconds": AMBER_SECONDS,
                                  "allRedSeconds": ALL_RED_SECONDS,
                                  # Neighbouring lights out of step, so a street is not all red at once.
                                  "offsetSeconds": round(index * 7.0, 1)})], children=children))
    return ents

"""The world's plan: zones and their build indices, the two city grids, the forest roads, the
openings where roads cross from one zone into another, and the variant table's start points.

Everything here is a design decision written as data; the other modules turn it into geometry
and scene files. Distances are metres, headings degrees (0 = north, +z; 90 = east, +x)."""

from . import mathutil as m

# Build indices of content/build.json (0 … 8 exist; sub-zones start at 9).
SCENES = ["StartScene", "Menu", "Game", "Workshop", "World", "City_A", "City_B", "Forest", "Checkpoints",
          "Park_A"]
INDEX = {name: i for i, name in enumerate(SCENES)}

ZONES = ["City_A", "City_B", "Forest"]

# Ground each zone scene owns, as (x0, z0, x1, z1). The forest is two rectangles: the hills to the
# west and the strip between the two cities.
CITY_RECTS = {
    "City_A": (-160.0, -120.0, 160.0, 200.0),
    "City_B": (-160.0, 380.0, 160.0, 720.0),
}
FOREST_WEST = (-760.0, -40.0, -160.0, 760.0)
FOREST_GAP = (-160.0, 200.0, 160.0, 380.0)
FOREST_RECTS = [FOREST_WEST, FOREST_GAP]

# Heights of the flat city road surfaces: they put every city start point of the variant table
# 0.05 … 0.56 m above the road.
CITY_Y = {"City_A": -0.30, "City_B": -0.25}
GROUND_BELOW_ROAD = 0.05  # open ground lies this far under the road surface
KERB_HEIGHT = 0.15  # sidewalk slabs rise this far above the road

LANE_WIDTH = 3.5
CITY_SPEED = 13.9  # m/s
FOREST_SPEED = 22.2  # m/s


def zone_rects(zone):
    return FOREST_RECTS if zone == "Forest" else [CITY_RECTS[zone]]


def zone_at(x, z):
    """The zone whose ground holds (x, z), or None outside the world."""
    for zone, rect in CITY_RECTS.items():
        if m.in_rect(x, z, rect):
            return zone
    for rect in FOREST_RECTS:
        if m.in_rect(x, z, rect):
            return "Forest"
    return None


class CityPlan:
    def __init__(self, zone, prefix, xs, zs, wide_z=(), openings=(), park=None, seed=1, heights=(9.0, 36.0)):
        self.zone = zone
        self.prefix = prefix
        self.rect = CITY_RECTS[zone]
        self.y = CITY_Y[zone]
        self.xs = list(xs)  # north-south streets
        self.zs = list(zs)  # east-west streets
        self.wide_z = set(wide_z)  # east-west streets with two lanes each way (between the outer streets)
        self.openings = list(openings)  # (node id, side "W"/"N"/"S"/"E", coordinate along that side)
        self.park = park  # (column, row) of the block that is a park
        self.seed = seed
        self.heights = heights


CITY_A = CityPlan("City_A", "A", xs=[-127.0, -67.0, -7.0, 53.0, 113.0], zs=[-64.0, -5.0, 54.0, 113.0, 172.0],
                  openings=[("AF_W", "W", -5.0), ("AF_N", "N", -7.0)], park=(1, 2), seed=11, heights=(9.0, 34.0))
CITY_B = CityPlan("City_B", "B", xs=[-97.0, -33.0, 35.0, 104.0], zs=[401.6, 463.2, 524.8, 586.3, 647.9],
                  wide_z=[463.2], openings=[("BF_S", "S", -33.0), ("BF_W1", "W", 463.2), ("BF_W2", "W", 647.9)],
                  seed=23, heights=(12.0, 58.0))
CITIES = [CITY_A, CITY_B]

# The 13 start points of the variant table: (row, zone, position, heading). The game keeps the
# same table (MultigameResources); the tests compare the scenes against that copy.
VARIANT_SPAWNS = [
    (1, "City_B", (27.21, -0.16, 525.11), -143.138),
    (2, "City_A", (59.42, 0.11, 56.01), -90.0),
    (3, "City_B", (-68.57, 0.31, 649.65), -78.6286),
    (4, "Forest", (-645.72, 17.8, 680.54), -124.28),
    (5, "City_A", (-97.36, -0.2019, 51.76), 91.7086),
    (6, "City_A", (54.8314, -0.1958, -43.2279), 0.0),
    (7, "Forest", (-185.98, 0.13, 23.42), 0.0),
    (8, "City_A", (-64.69, -0.01, -6.9107), 87.4143),
    (9, "Forest", (-690.7944, 18.1, 558.9909), 27.8553),
    (10, "Forest", (-140.4354, 10.81, 265.5549), 0.0),
    (11, "Forest", (-299.907, 29.8687, 487.8087), 113.4163),
    (12, "City_B", (96.6933, -0.2, 466.54), -91.6554),
    (13, "City_B", (-83.5173, -0.09751, 459.8875), 73.1699),
]
DEFAULT_START_ROW = 2
SPAWN_ROAD_DROP = 0.2  # forest roads pass this far under a start point
SPAWN_LANE_OFFSET = LANE_WIDTH / 2.0  # a start point sits in the middle of its lane


def spawn(row):
    for entry in VARIANT_SPAWNS:
        if entry[0] == row:
            return entry
    raise KeyError(row)


# Forest roads: control points (x, z, y) of a smooth centre line from node to node. ("spawn", row)
# stands for three points that carry the road through that start point's lane along its heading.
# A height of None is interpolated along the way between the nearest given heights.
# x, y, z of the junction in the hills; its three roads run level for the first metres from it.
FOREST_NODES = {"F_J1": (-142.5, 11.0, 310.0)}

FOREST_ROADS = [
    # West road, south half: City_A's west gate, north past the start points of rows 7 and 10.
    ("F_W1", "AF_W", "F_J1", [(-160.0, -5.0, -0.30), (-169.0, -5.0, -0.28), (-181.0, 0.0, None),
                              ("spawn", 7), (-188.0, 90.0, None), (-186.0, 150.0, None), (-172.0, 200.0, None),
                              (-156.0, 230.0, None), ("spawn", 10), (-142.5, 296.0, 11.0), (-142.5, 310.0, 11.0)]),
    # West road, north half: down from the junction to City_B's boulevard.
    ("F_W2", "F_J1", "BF_W1", [(-142.5, 310.0, 11.0), (-143.0, 324.0, 11.0), (-146.0, 345.0, None), (-175.0, 376.0, None),
                               (-200.0, 405.0, None), (-214.0, 432.0, None), (-206.0, 452.0, None),
                               (-190.0, 462.0, None), (-175.0, 463.2, 0.0), (-160.0, 463.2, -0.25)]),
    # Hill road: up to the summit (row 11), west to the far plateau (rows 9 and 4), back east along
    # the north edge to City_B's north-west gate.
    ("F_HILL", "F_J1", "BF_W2", [(-142.5, 310.0, 11.0), (-156.0, 310.0, 11.0), (-180.0, 310.0, None), (-225.0, 320.0, None),
                                 (-258.0, 350.0, None), (-268.0, 392.0, None), (-262.0, 432.0, None),
                                 (-268.0, 462.0, None), ("spawn", 11), (-345.0, 508.0, None),
                                 (-400.0, 515.0, None), (-460.0, 505.0, None), (-530.0, 478.0, None),
                                 (-600.0, 458.0, None), (-665.0, 458.0, None), (-708.0, 480.0, None),
                                 (-717.0, 508.0, None), ("spawn", 9), (-675.0, 622.0, None), ("spawn", 4),
                                 (-580.0, 718.0, None), (-500.0, 736.0, None), (-420.0, 738.0, None),
                                 (-340.0, 725.0, None), (-270.0, 698.0, None), (-222.0, 665.0, None),
                                 (-192.0, 648.4, None), (-178.0, 647.9, 0.0), (-160.0, 647.9, -0.25)]),
    # Gap road: City_A's north gate to City_B's south gate through the low ground between them.
    ("F_GAP", "AF_N", "BF_S", [(-7.0, 200.0, -0.30), (-7.0, 212.0, -0.30), (-11.0, 250.0, -0.22),
                               (-22.0, 300.0, 0.10), (-30.0, 345.0, -0.10), (-33.0, 368.0, -0.25),
                               (-33.0, 380.0, -0.25)]),
]
SPAWN_TANGENT = 15.0  # metres either side of a start point along its heading

# Hills of the forest: (x, z, height, radius). Roads keep their own heights; the hills shape the
# ground around them.
HILLS = [
    (-300.0, 490.0, 31.0, 150.0),
    (-670.0, 610.0, 19.0, 180.0),
    (-150.0, 272.0, 11.0, 75.0),
    (-460.0, 300.0, 24.0, 130.0),
    (-560.0, 100.0, 17.0, 130.0),
    (-390.0, 655.0, 24.0, 110.0),
    (-260.0, 160.0, 9.0, 90.0),
    (70.0, 300.0, 6.0, 60.0),
    (-620.0, 330.0, 14.0, 90.0),
]
FOREST_BASE_Y = -0.35  # the forest ground meets the cities and the world's edge at this height

# Streaming distances.
LOAD_DISTANCE = 90.0  # a zone's load volume reaches this far out from each of its gates
LOAD_MERGE_GAP = 40.0  # load volumes of one zone closer than this are joined where they can be
LOAD_GAP = 2.0  # load volumes of one zone that are not joined stay at least this far apart
LOAD_MIN_REACH = 50.0  # a load volume pulled back off a start point still reaches this far from its gate
START_CLEARANCE = 3.0  # no start point lies within this of another zone's load volume (a car is 4 m long)
UNLOAD_DISTANCE = 30.0  # unload volumes sit this far along the road past the load volumes
UNLOAD_CLEARANCE = 8.0  # and at least this far from any load volume of their zone
SUBZONE_LOAD_MARGIN = 40.0
SUBZONE_UNLOAD_MARGIN = 80.0

# Walls keep cars on the world and let them cross between zones only through the gates.
WALL_HEIGHT = 1.6
WALL_THICKNESS = 0.8
GATE_MARGIN = 2.5  # each side of the road at a gate

"""The material files the world uses: content/materials/NAME.json."""

MATERIALS = {
    "Asphalt": {"color": "#3A3B3F", "smoothness": 0.1},
    "RoadMarking": {"color": "#E6E4DA", "smoothness": 0.2},
    "Sidewalk": {"color": "#A9A59D", "smoothness": 0.1},
    "Kerb": {"color": "#8D8981", "smoothness": 0.1},
    "CityGrass": {"color": "#5E8A3E", "smoothness": 0.05},
    "ForestGround": {"color": "#546E34", "smoothness": 0.05},
    "Bark": {"color": "#5B402B", "smoothness": 0.05},
    "FirLeaves": {"color": "#2F5A2C", "smoothness": 0.1},
    "TreeLeaves": {"color": "#4E8034", "smoothness": 0.1},
    "Facade0": {"color": "#C9B89D", "smoothness": 0.15},
    "Facade1": {"color": "#A8AAAD", "smoothness": 0.2},
    "Facade2": {"color": "#B3664C", "smoothness": 0.15},
    "Facade3": {"color": "#D9D3C5", "smoothness": 0.15},
    "Facade4": {"color": "#7E8B98", "smoothness": 0.25},
    "Roof": {"color": "#5C5651", "smoothness": 0.1},
    "Window": {"color": "#27313B", "smoothness": 0.85},
    "Stone": {"color": "#9B968D", "smoothness": 0.1},
    "Water": {"color": "#3D6F9B", "smoothness": 0.9},
    "Wood": {"color": "#8A5B33", "smoothness": 0.2},
    "Metal": {"color": "#4B4E52", "smoothness": 0.6},
    "LampGlass": {"color": "#FFF3D0", "emission": "#FFE6A8"},
    "FarGround": {"color": "#56743B", "smoothness": 0.0},
    "LodBuilding": {"color": "#8F959B", "smoothness": 0.1},
    "LodGround": {"color": "#5A704A", "smoothness": 0.0},
    "LodTrees": {"color": "#30562F", "smoothness": 0.0},
    "Tyre": {"color": "#1B1B1C", "smoothness": 0.3},
    "Rim": {"color": "#B2B6BA", "smoothness": 0.7},
    "TrafficPaint": {"color": "#3162A2", "smoothness": 0.6},
    "CarGlass": {"color": "#1C232B", "smoothness": 0.9},
    "CarPaint": {"color": "#C01A14", "smoothness": 0.6},
    "CarTrim": {"color": "#26282B", "smoothness": 0.25},
    "HeadLamp": {"color": "#EDEDE6", "emission": "#4A4A44", "smoothness": 0.9},
    "TailLamp": {"color": "#8E1512", "emission": "#2A0303", "smoothness": 0.8},
    "BrakeLamp": {"color": "#FF1010", "emission": "#FF0000"},
    "CarPlate": {"color": "#E4E2D8", "smoothness": 0.3},
    "CarInterior": {"color": "#3B3D41", "smoothness": 0.1},
    "CarSeat": {"color": "#2C2F36", "smoothness": 0.1},
    "CarDash": {"color": "#1D1F22", "smoothness": 0.2},
    "CarGauge": {"color": "#C9CED3", "emission": "#202428", "smoothness": 0.5},
    "GarageFloor": {"color": "#6F7072", "smoothness": 0.3},
    "GarageWall": {"color": "#B9B1A2", "smoothness": 0.1},
    "GarageCeiling": {"color": "#8E8E8E", "smoothness": 0.1},
    "CheckpointBanner": {"color": "#F2C230", "emission": "#3A2A00", "smoothness": 0.3},
}


def files():
    """{relative path: JSON value} of every material file."""
    return {f"materials/{name}.json": dict(value, name=name) for name, value in MATERIALS.items()}


def path(name):
    assert name in MATERIALS, name
    return f"materials/{name}.json"

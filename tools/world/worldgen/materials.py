"""The material files the world uses: content/materials/NAME.json. A material with a texture
(textures.py) multiplies it with its colour: white where the texture carries the colour, a tint
where the texture is grey."""

from . import textures as TEX

MATERIALS = {
    "Asphalt": {"color": "#5E5F64", "texture": TEX.path("Asphalt"), "smoothness": 0.1},
    "RoadMarking": {"color": "#E6E4DA", "smoothness": 0.2},
    "Sidewalk": {"color": "#FFFFFF", "texture": TEX.path("Sidewalk"), "smoothness": 0.1},
    "Kerb": {"color": "#FFFFFF", "texture": TEX.path("Kerb"), "smoothness": 0.15},
    "CityGrass": {"color": "#6FA24A", "texture": TEX.path("Grass"), "smoothness": 0.05},
    "ForestGround": {"color": "#63823E", "texture": TEX.path("Grass"), "smoothness": 0.05},
    "Bark": {"color": "#5B402B", "smoothness": 0.05},
    "FirLeaves": {"color": "#2F5A2C", "smoothness": 0.1},
    "TreeLeaves": {"color": "#4E8034", "smoothness": 0.1},
    **{f"Facade{i}": {"color": "#FFFFFF", "texture": TEX.path(f"Facade{i}"), "smoothness": s}
       for i, s in enumerate((0.25, 0.4, 0.2, 0.25, 0.55))},
    **{f"Ground{i}": {"color": "#FFFFFF", "texture": TEX.path(f"Ground{i}"), "smoothness": 0.35} for i in range(5)},
    "Roof": {"color": "#FFFFFF", "texture": TEX.path("RoofGravel"), "smoothness": 0.05},
    "RoofTiles": {"color": "#FFFFFF", "texture": TEX.path("RoofTiles"), "smoothness": 0.15},
    "RoofUnit": {"color": "#8E9296", "smoothness": 0.4},
    "Stone": {"color": "#9B968D", "smoothness": 0.1},
    "Water": {"color": "#3D6F9B", "smoothness": 0.9},
    "Wood": {"color": "#8A5B33", "smoothness": 0.2},
    "Metal": {"color": "#4B4E52", "smoothness": 0.6},
    "LampGlass": {"color": "#FFF3D0", "emission": "#FFE6A8"},
    "LampPole": {"color": "#3E4347", "smoothness": 0.5},
    "Chevron": {"color": "#FFFFFF", "texture": TEX.path("Chevron"), "emission": "#202020", "smoothness": 0.3},
    "Sign": {"color": "#FFFFFF", "texture": TEX.path("Sign"), "emission": "#202020", "smoothness": 0.3},
    "FenceWood": {"color": "#7A5A3A", "smoothness": 0.1},
    "Hedge": {"color": "#3F6B2E", "texture": TEX.path("Grass"), "smoothness": 0.05},
    "FarHills": {"color": "#5A7A40", "smoothness": 0.0},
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
    # What a side mirror shows of the sky behind.
    "CarMirror": {"color": "#A9BCCD", "smoothness": 0.95},
    "CarInterior": {"color": "#3B3D41", "smoothness": 0.1},
    "CarSeat": {"color": "#2C2F36", "smoothness": 0.1},
    "CarDash": {"color": "#1D1F22", "smoothness": 0.2},
    "CarGauge": {"color": "#C9CED3", "emission": "#202428", "smoothness": 0.5},
    "GarageFloor": {"color": "#6F7072", "smoothness": 0.3},
    "GarageWall": {"color": "#B9B1A2", "smoothness": 0.1},
    "GarageCeiling": {"color": "#8E8E8E", "smoothness": 0.1},
    "CheckpointBanner": {"color": "#F2C230", "emission": "#3A2A00", "smoothness": 0.3},
    "CheckpointBeam": {"color": "#FFC02E8C", "emission": "#FFC21A", "unlit": True, "transparent": True},
    "CheckpointArrow": {"color": "#FFB21A", "emission": "#5A3A00", "smoothness": 0.5},
    "CheckpointArrowRim": {"color": "#C24A10", "emission": "#301000", "smoothness": 0.3},
    "WorkshopDoor": {"color": "#C8581E", "smoothness": 0.4},
    "WorkshopSign": {"color": "#F28C1A", "emission": "#5A2A00", "smoothness": 0.3},
}


def files():
    """{relative path: JSON value} of every material file."""
    return {f"materials/{name}.json": dict(value, name=name) for name, value in MATERIALS.items()}


def path(name):
    assert name in MATERIALS, name
    return f"materials/{name}.json"

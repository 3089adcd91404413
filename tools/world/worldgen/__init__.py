"""The world generator's modules: geometry helpers, the world's layout, roads, terrain, cities,
the forest, zone streaming, and the scene files built from them."""

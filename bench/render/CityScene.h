#pragma once
// A generated city for measuring the renderer: a grid of blocks with buildings, pavements,
// trees, street lamps and cars (each car with its own paint and brake-light materials), roads
// as generated ribbon meshes, a sun, and a main camera at street level looking down a street.
// 10 × 10 blocks make about 5000 renderers.

#include <cstdint>

#include "platform/engine/Engine.h"

namespace bench {

struct CityOptions {
    int blocks = 10;            ///< blocks along each side of the grid
    float blockSize = 60.0f;    ///< metres, pavement included
    float roadWidth = 12.0f;    ///< metres
    int carsPerStreet = 16;
    std::uint32_t seed = 7;
};

struct CityStats {
    int renderers = 0;
    int entities = 0;
};

/// Creates the city's entities in the engine's active scene.
CityStats buildCity(engine::Engine& engine, const CityOptions& options = {});
/// Puts the main camera over the middle of a north-bound street, `metres` along it, looking north.
void placeStreetCamera(engine::Engine& engine, const CityOptions& options, float metres);

}  // namespace bench

/*
 * Resolves a layer name to an index through the object's world; an object without a world keeps
 * its layer silently, since the log belongs to the world.
 */
#include "game/fx/layers.h"

#include <string>

#include "engine/core/world.h"

namespace fx {

void setLayer(engine::GameObject& go, std::string_view layerName) {
    engine::World* world = go.world();
    const int index = world ? world->layerIndex(layerName) : -1;
    if (index < 0) {
        if (world) world->log().error("unknown layer \"" + std::string(layerName) + "\" for " + go.name() +
                          ": declare it in build.json");
        return;
    }
    go.setLayer(index);
}

}  // namespace fx

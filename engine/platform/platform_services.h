#pragma once

#include <memory>

#include "engine/core/world.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/key_value_store.h"

namespace engine {

// The platform of one world: its persistent key/value store and its bridge to the Java side.
// Until the program installs its own, a world has an in-memory store and no Java side.
class PlatformServices final : public WorldService {
public:
    explicit PlatformServices(World& world);

    KeyValueStore& store() const { return *store_; }
    void setStore(std::unique_ptr<KeyValueStore> store);

    JavaBridge& bridge() const { return *bridge_; }
    void setBridge(std::unique_ptr<JavaBridge> bridge);

private:
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<JavaBridge> bridge_;
};

// The world's platform services, made with their defaults on first use.
inline PlatformServices& platformServices(World& world) { return world.service<PlatformServices>(); }

}  // namespace engine

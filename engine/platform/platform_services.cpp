/*
 * Keeps a store and a Java bridge in place at all times: each setter puts the default in place of
 * null, so the getters can dereference unchecked.
 */
#include "engine/platform/platform_services.h"

namespace engine {

PlatformServices::PlatformServices(World& world)
    : WorldService(world), store_(std::make_unique<MemoryStore>()), bridge_(std::make_unique<NoJavaBridge>()) {}

void PlatformServices::setStore(std::unique_ptr<KeyValueStore> store) {
    // The former store is destroyed here, so references taken from store() earlier become invalid.
    store_ = store ? std::move(store) : std::make_unique<MemoryStore>();
}

void PlatformServices::setBridge(std::unique_ptr<JavaBridge> bridge) {
    bridge_ = bridge ? std::move(bridge) : std::make_unique<NoJavaBridge>();
}

}  // namespace engine

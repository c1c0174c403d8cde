#pragma once

#include "engine/core/world.h"

namespace demo {

// Spawns copies of a template at random spots and counts them back when they report dying.
struct DemoSpawner : engine::Component {
    engine::Ref<engine::GameObject> prefab;
    float interval = 0.5f;
    float radius = 5;
    int spawned = 0;
    int died = 0;

    static void reflect(engine::TypeBuilder<DemoSpawner>& t);
    void start() override;
    void Spawn();
    void Died();
};

// Lives for a while, then tells its spawner (upwards) and removes itself.
struct DemoMortal : engine::Component {
    float lifetime = 2;

    static void reflect(engine::TypeBuilder<DemoMortal>& t);
    void start() override;
    engine::Routine Live();
};

// Turns about its own up axis and reports its heading once a second.
struct DemoSpinner : engine::Component {
    float degreesPerSecond = 90;
    float reportTimer = 0;

    static void reflect(engine::TypeBuilder<DemoSpinner>& t);
    void update() override;
};

void registerDemoTypes();

}  // namespace demo

#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"

// A player spawn point that knows whether a player stands on it.
struct PrSpawnPoint : engine::Component {
    bool isFull = false;

    // Hides the editor markers under it.
    void start() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    // No exit arrives when the player is destroyed on the point, so its absence is noticed here.
    void update() override;

    static void reflect(engine::TypeBuilder<PrSpawnPoint>& t);

private:
    engine::Ref<engine::Collider> player_;
};

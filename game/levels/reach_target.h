#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

// A zone for the reach and hold objectives: a reach zone completes as a player enters; a hold zone
// completes once enough players have stayed inside for its time.
struct PrReachTarget : engine::Component {
    bool isResistZone = false;
    float actualTimer = 0;
    bool countTimer = false;
    int playerCount = 0;
    int totalPlayers = 1;
    bool timeReached = false;
    engine::Ref<engine::Mesh> areaMesh;
    engine::Ref<engine::Mesh> textMesh;
    engine::Ref<engine::TextMesh> textInfo;
    std::string textInfoContent;
    engine::Color color = engine::Color::white();

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    void update() override;

    static void reflect(engine::TypeBuilder<PrReachTarget>& t);
};

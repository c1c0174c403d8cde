#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"

// A sliding door: while unlocked its wings open for whoever qualifies standing in its trigger and close
// when they leave; locked, it stays shut, cuts itself out of the navigation mesh and shows its
// locked colour, the key's colour when a keyed device guards it. "SetActive" toggles the lock.
struct PrDoorManager : engine::Component {
    bool IsActive = true;
    std::vector<engine::Ref<engine::GameObject>> TargetGameObjects;
    float DoorX = 1;
    float DoorSpeed = 2;
    bool AffectCharacters = true;
    bool AffectBullets = false;
    bool AffectEnemys = true;
    bool AffectFriendlyAI = true;
    bool Action = false;
    engine::Ref<engine::AudioClip> DoorSlideSFX;
    engine::Ref<engine::AudioSource> Audio;
    std::vector<engine::Ref<engine::Renderer>> DoorPanels;
    int materialSlot = 0;
    std::vector<engine::Ref<engine::Light>> PanelLights;
    engine::Color ActiveColor{0, 1, 0, 1};
    engine::Color InactiveColor{0, 0.25f, 0, 0.25f};
    engine::Color ActualColor{0, 1, 0, 1};
    engine::Color LightActualColor{0, 1, 0, 1};
    engine::Color LightActiveColor{0, 1, 0, 1};
    engine::Color LightInactiveColor{0, 0.25f, 0, 1};
    engine::Color LightLockedColor{1, 0, 0, 1};

    void start() override;
    void SetActive();
    void SetKeyColors(int key);
    void ResetActiveColor();
    void SetPanelColors();
    void SetNavigationCarve();
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    void update() override;

    static void reflect(engine::TypeBuilder<PrDoorManager>& t);

private:
    bool opensFor(const engine::Collider& other) const;
    void playSlide();
};

#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/combat/usable.h"

// A switch, terminal or lock the player operates with the use control. A use takes `UseDelay`
// seconds, shown by a growing bar, may cost a key of its colour (or a master key), and ends by sending
// `MessageToSend` to the target (typically "SetActive" to a door) and "StopUse" to the user.
struct PrUsableDevice : engine::Component, combat::Usable {
    enum class Key { None = 0, Blue = 1, Yellow = 2, Red = 3 };

    bool IsEnabled = true;
    engine::Ref<engine::GameObject> AffectedTarget;
    std::string MessageToSend = "Action";
    float UseDelay = 1;
    bool InUse = false;
    float InUseTimer = 0;
    engine::Ref<engine::GameObject> User;
    Key KeyType = Key::None;
    engine::Ref<engine::GameObject> MeshSelector;
    engine::Ref<engine::GameObject> UseBar;
    engine::Color UseBaseColor = engine::Color::white();
    engine::Ref<engine::GameObject> UseBarParent;
    engine::Ref<engine::TextMesh> UseText;
    engine::Ref<engine::Mesh> InteractIcon;

    void start() override;
    void Use();
    void update() override;
    void ResetUse();
    void CancelUse();
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    bool usableNow() const override { return IsEnabled; }
    void useBy(engine::GameObject& user) override;

    static void reflect(engine::TypeBuilder<PrUsableDevice>& t);

private:
    // Takes a key of the device's colour, or else a master key, from the user; false when it has neither.
    bool takeKey();
    void showBarParent(bool shown);
    void scaleBar(const engine::Vector3& scale);
    void releaseUser();
};

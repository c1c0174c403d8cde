#pragma once

#include "engine/core/world.h"

class PrWeapon;

namespace demo {

// Until characters handle their own weapons, puts a weapon in the sandbox character's hand and fires
// it while "Fire" is held (the mouse button over the play area, or the pad's shoulder button).
struct SandboxGunner : engine::Component {
    engine::Ref<engine::GameObject> character;
    engine::Ref<engine::GameObject> weapon;  // template
    float nextShot = 0;

    static void reflect(engine::TypeBuilder<SandboxGunner>& t);
    void start() override;
    void update() override;

private:
    engine::Ref<PrWeapon> held_;
};

// Hears the weapon's noise on the character's behalf (the character answers nobody else yet).
struct SandboxEars : engine::Component {
    float loudest = 0;
    static void reflect(engine::TypeBuilder<SandboxEars>& t);
    void MakeNoise(float loudness);
};

}  // namespace demo

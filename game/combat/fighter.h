#pragma once

// What combat needs of anything that fights: shots, blasts, auto-aim and the weapon's team reach the
// player inventory, the enemy AI, the destroyable actor and the practice dummy through this, by type.

#include "engine/core/game_object.h"

namespace combat {

class Fighter {
public:
    virtual ~Fighter() = default;
    // The team number; attacks never affect a target of the same team.
    virtual int fighterTeam() const = 0;
    // False once dead or destroyed: nothing targets it any more.
    virtual bool fighterAlive() const = 0;
    // The effect a hit shows on this fighter, or null.
    virtual engine::GameObject* fighterDamageEffect() const { return nullptr; }
};

// The fighter on `go`, or null.
inline Fighter* fighterOf(const engine::GameObject& go) { return go.getComponent<Fighter>(); }

}  // namespace combat

#pragma once

// What a player character needs of a usable device (a terminal, a switch): the device itself belongs
// to a subsystem above combat and implements this, so the inventory finds it by type on the object
// whose "Usable" zone it stands in.

#include "engine/core/game_object.h"

namespace combat {

class Usable {
public:
    virtual ~Usable() = default;
    // The device may be used now.
    virtual bool usableNow() const = 0;
    // The character starts using it; the device answers "StopUse" when done.
    virtual void useBy(engine::GameObject& user) = 0;
};

// The usable device on `go`, or null.
inline Usable* usableOf(const engine::GameObject& go) { return go.getComponent<Usable>(); }

}  // namespace combat

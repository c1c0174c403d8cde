#pragma once

// The enemy AI as a player's death reaches it: the enemies subsystem, above combat, implements this.

namespace combat {

class EnemyBrain {
public:
    virtual ~EnemyBrain() = default;
    // Stops the AI's thinking (its component is disabled).
    virtual void switchOff() = 0;
};

}  // namespace combat

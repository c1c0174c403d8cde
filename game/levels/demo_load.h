#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"

// The title scene's wait: any player's start button loads the scene of build index 1.
struct PRDemoLoad : engine::Component {
    void update() override;

    static void reflect(engine::TypeBuilder<PRDemoLoad>& t);
};

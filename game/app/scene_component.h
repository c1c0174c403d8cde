#pragma once

#include <string>

#include "engine/core/routine.h"
#include "engine/core/world.h"

namespace Zorvin {

// Loads the next scene behind the notice page and keeps the framework objects alive across loads.
class SceneComponent : public engine::Component {
public:
    std::string sceneName;
    int sceneID = 1;
    bool IsID = true;

    static void reflect(engine::TypeBuilder<SceneComponent>& t);

    void LoadSceneAsync(int id);
    void LoadSceneAsync(std::string name);
    engine::Routine LoadingScreen();
};

}  // namespace Zorvin

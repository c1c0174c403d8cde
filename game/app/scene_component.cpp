/*
 * Loads a scene asynchronously, chosen by number or by name, while the pag_Advise page covers the
 * wait. Both overloads store their target and set IsID, then start the LoadingScreen routine,
 * which takes no arguments and reads those fields to pick the load.
 */
#include "game/app/scene_component.h"

#include "game/app/game_entry.h"
#include "game/app/ui_component.h"

namespace Zorvin {

void SceneComponent::reflect(engine::TypeBuilder<SceneComponent>& t) {
    t.field("sceneName", &SceneComponent::sceneName);
    t.field("sceneID", &SceneComponent::sceneID);
    t.field("IsID", &SceneComponent::IsID);
    t.operation("LoadSceneAsync", static_cast<void (SceneComponent::*)(int)>(&SceneComponent::LoadSceneAsync));
    t.operation("LoadSceneAsync",
                static_cast<void (SceneComponent::*)(std::string)>(&SceneComponent::LoadSceneAsync));
    t.operation("LoadingScreen", &SceneComponent::LoadingScreen);
}

void SceneComponent::LoadSceneAsync(int id) {
    IsID = true;
    GameEntry::UI()->pag_Advise->setActive(true);
    sceneID = id;
    startRoutine("LoadingScreen");
}

void SceneComponent::LoadSceneAsync(std::string name) {
    IsID = false;
    GameEntry::UI()->pag_Advise->setActive(true);
    sceneName = std::move(name);
    startRoutine("LoadingScreen");
}

engine::Routine SceneComponent::LoadingScreen() {
    // Marked before the load begins, so that mysdk already counts as persistent when the new scene
    // replaces the old one.
    world().dontDestroyOnLoad(*GameEntry::UI()->mysdk);
    std::shared_ptr<engine::SceneLoadOperation> operation =
        IsID ? world().loadSceneAsync(sceneID) : world().loadSceneAsync(sceneName);
    while (!operation->isDone()) co_await engine::nextFrame();
    GameEntry::UI()->pag_Advise->setActive(false);
}

}  // namespace Zorvin

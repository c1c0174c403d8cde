#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/async.h"

namespace engine {

class GameObject;

// A loaded scene: its name, build index and root objects in order.
class Scene {
public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    int handle() const { return handle_; }
    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    bool isLoaded() const { return loaded_; }

private:
    friend class World;
    std::string name_;
    int buildIndex_ = -1;
    int handle_ = -1;
    bool loaded_ = true;
    std::vector<GameObject*> roots_;
};

// One entry of the build list.
struct SceneEntry {
    std::string name;
    std::string path;  // content file the scene is built from
};

// What an asynchronous scene load hands back; done in the frame the new scene replaced the old.
class SceneLoadOperation : public AsyncOperation {
public:
    bool isDone() const override { return done_; }
    bool failed() const { return failed_; }

private:
    friend class World;
    bool done_ = false;
    bool failed_ = false;
};

// The built objects of a scene file, not yet part of any world.
struct SceneContent {
    std::string name;
    std::vector<std::unique_ptr<GameObject>> objects;  // every object, roots first in order
    std::vector<GameObject*> roots;
};

}  // namespace engine

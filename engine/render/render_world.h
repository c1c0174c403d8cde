#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/world.h"

namespace engine {

class Renderer;
class TrailRenderer;
class Light;
class Camera;
class ParticleSystem;

// Components of one kind that are enabled on active objects, in the order they came up.
template <class T>
class LiveList {
public:
    void add(T& item) {
        if (std::find(items_.begin(), items_.end(), &item) == items_.end()) items_.push_back(&item);
    }
    void remove(T& item) { std::erase(items_, &item); }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

// What the desktop draws each frame: the live renderers, lights, cameras and particle systems of a
// world. Particle systems advance in the animate phase; trails record their object's final placement
// at the end of each frame.
class RenderWorld : public WorldService {
public:
    explicit RenderWorld(World& world) : WorldService(world) {}
    // After navigation and animators, so effects follow what moved this frame.
    int order() const override { return 100; }
    void animate() override;
    void endFrame() override;

    LiveList<Renderer>& renderers() { return renderers_; }
    LiveList<TrailRenderer>& trails() { return trails_; }
    LiveList<Light>& lights() { return lights_; }
    LiveList<Camera>& cameras() { return cameras_; }
    LiveList<ParticleSystem>& particleSystems() { return particleSystems_; }

    // Live cameras in drawing order: lower depth first, ties in the order they came up.
    std::vector<Camera*> camerasByDepth() const;

private:
    LiveList<Renderer> renderers_;
    LiveList<TrailRenderer> trails_;
    LiveList<Light> lights_;
    LiveList<Camera> cameras_;
    LiveList<ParticleSystem> particleSystems_;
};

}  // namespace engine

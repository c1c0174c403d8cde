/*
 * Steps the live particle systems by the frame's delta time, has the trails sample at the current
 * world time, and sorts cameras for drawing.
 */
#include "engine/render/render_world.h"

#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"

namespace engine {

void RenderWorld::animate() {
    const float dt = world().time().deltaTime;
    // A system may be disabled by what another one does; walk a copy.
    const std::vector<ParticleSystem*> systems = particleSystems_.items();
    for (ParticleSystem* ps : systems) {
        // A system disabled earlier in this walk is still stepped, but onDisable() has stopped and
        // emptied it.
        if (!ps->isDestroyed()) world().guarded(*ps, "ParticleSystem", [&] { ps->simulate(dt); });
    }
}

void RenderWorld::endFrame() {
    const double now = world().time().time;
    for (TrailRenderer* trail : trails_.items()) trail->sample(now);
}

std::vector<Camera*> RenderWorld::camerasByDepth() const {
    std::vector<Camera*> out = cameras_.items();
    // The sort must be stable to keep cameras of equal depth in list order.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

}  // namespace engine

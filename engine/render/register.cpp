/*
 * Makes the render types known to reflection by name, along with the mesh loader.
 */
#include "engine/render/register.h"

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"

namespace engine {

void registerRenderTypes() {
    // A function-local static is initialised once, and concurrent first calls wait for it. Should
    // a registration throw, the static stays uninitialised and the next call runs the whole list
    // again.
    static const bool done = [] {
        registerType<Material>("Material");
        registerType<Mesh>("Mesh");
        registerMeshLoader();
        registerType<Renderer>("Renderer");
        registerType<MeshRenderer>("MeshRenderer");
        registerType<LineRenderer>("LineRenderer");
        registerType<TrailRenderer>("TrailRenderer");
        registerType<TextMesh>("TextMesh");
        registerType<Decal>("Decal");
        registerType<Light>("Light");
        registerType<Camera>("Camera");
        registerType<ParticleSystem>("ParticleSystem");
        return true;
    }();
    (void)done;
}

}  // namespace engine

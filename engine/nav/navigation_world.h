#pragma once

#include <filesystem>
#include <memory>

#include "engine/core/world.h"
#include "engine/nav/nav_mesh_path.h"

namespace engine {

class NavMeshAgent;
struct NavMeshObstacle;

// Counts describing the baked mesh.
struct NavMeshStats {
    int tiles = 0;
    int polygons = 0;
    float bakeMilliseconds = 0;
};

// The navigation of a world: the mesh baked from the static geometry of the loaded scenes, the agents
// that walk it and the obstacles that carve it. Each frame (before the animators) it applies carving
// changes, moves every agent one step and writes their transforms.
//
// A mesh is baked whenever a scene has loaded; when the first frame runs without one, it is baked
// then. Geometry comes from the enabled GeometrySource components of static objects that are active
// in the hierarchy, walkable by slope whichever way its triangles wind; the first NavMeshSettings
// found gives the bake settings. Mesh heights sit on the surface or up to one cell height above it.
// Agents keep at least the sum of their radii apart.
class NavigationWorld : public WorldService {
public:
    explicit NavigationWorld(World& world);
    ~NavigationWorld() override;

    int order() const override { return 50; }
    void animate() override;
    void sceneLoaded(Scene& scene) override;

    // Bakes from the current scenes now, replacing the mesh and its carvings; agents are placed
    // again and re-plan. False (logged) when there is nothing walkable.
    bool bake();
    bool isBaked() const;
    const NavMeshStats& stats() const;
    // Writes the mesh polygons as a Wavefront OBJ file. False when there is no mesh or the file
    // cannot be written.
    bool dumpObj(const std::filesystem::path& file) const;

    // The mesh point nearest to point, no farther than maxDistance.
    bool samplePosition(const Vector3& point, float maxDistance, NavMeshHit& hit) const;
    // Fills path from the mesh point nearest to `from` towards `to`; true only for a Complete path.
    bool calculatePath(const Vector3& from, const Vector3& to, NavMeshPath& path) const;

    // Enabled agents placed on the mesh.
    int agentCount() const;

private:
    friend class NavMeshAgent;
    friend struct NavMeshObstacle;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

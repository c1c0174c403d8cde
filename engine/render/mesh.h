#pragma once

#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/reflect.h"
#include "engine/math/bounds.h"
#include "engine/math/vector3.h"

namespace engine {

class Content;

// A triangle mesh in its own space. Content file `meshes/<name>.json`:
// {"vertices": [[x, y, z], ...], "triangles": [i0, i1, i2, ...]}, triangles wound clockwise seen
// from the front (left-handed, like the primitives).
class Mesh : public Asset {
public:
    std::vector<Vector3> vertices;
    std::vector<int> triangles;

    Bounds bounds() const;
    // Throws ContentError naming `label` and the first bad entry.
    void validate(const std::string& label) const;

    // Also registers the mesh file loader, however the type comes to be registered.
    static void reflect(TypeBuilder<Mesh>& t);
};

// Registers the loader that reads and checks mesh files.
void registerMeshLoader();

}  // namespace engine

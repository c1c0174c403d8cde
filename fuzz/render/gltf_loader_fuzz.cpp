// Feeds arbitrary bytes to the glTF model reader, as a text file and as a binary container: it must
// either give a mesh whose triangles index its vertices or throw ContentError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/content/content.h"
#include "engine/render/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool binary : {false, true}) {
        try {
            const auto mesh = engine::readGltf(bytes, binary, "fuzz.gltf");
            for (int i : mesh->triangles) {
                if (i < 0 || static_cast<std::size_t>(i) >= mesh->vertices.size()) std::abort();
            }
            for (const engine::MeshClip& clip : mesh->clips) mesh->pose(clip, clip.length * 0.5f);
        } catch (const engine::ContentError&) {
        }
    }
    return 0;
}

#include "engine/render/mesh.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/content.h"
#include "engine/core/world.h"

namespace engine {

Bounds Mesh::bounds() const {
    if (vertices.empty()) return {};
    Vector3 lo = vertices.front();
    Vector3 hi = lo;
    for (const Vector3& v : vertices) {
        lo = Vector3::min(lo, v);
        hi = Vector3::max(hi, v);
    }
    return Bounds::fromMinMax(lo, hi);
}

void Mesh::validate(const std::string& label) const {
    if (triangles.size() % 3 != 0)
        throw ContentError(label + ": /triangles: " + std::to_string(triangles.size()) +
                           " indices is not a whole number of triangles");
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const int index = triangles[i];
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
            throw ContentError(label + ": /triangles/" + std::to_string(i) + ": index " + std::to_string(index) +
                               " is outside the " + std::to_string(vertices.size()) + " vertices");
    }
}

void Mesh::reflect(TypeBuilder<Mesh>& t) {
    t.field("vertices", &Mesh::vertices);
    t.field("triangles", &Mesh::triangles);
    registerMeshLoader();
}

namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A model that cannot be read is reported and drawn as a placeholder: one bad file does not stop the game.
std::unique_ptr<Asset> model(Content& content, const std::filesystem::path& file, bool binary) {
    try {
        std::ifstream probe(file, std::ios::binary);
        if (!probe) throw ContentError(file.string() + ": cannot be read");
        return readGltf(readAll(file), binary, file.string());
    } catch (const ContentError& e) {
        content.world().log().error(std::string(e.what()) + "; drawn as a placeholder");
        return placeholderMesh();
    }
}

}  // namespace

void registerMeshLoader() {
    Content::registerLoader(*typeOf<Mesh>(), ".json",
                            [](Content& content, const std::filesystem::path& file,
                               std::string_view) -> std::unique_ptr<Asset> {
                                std::filesystem::path glb = file, gltf = file;
                                glb.replace_extension(".glb");
                                gltf.replace_extension(".gltf");
                                if (!std::filesystem::exists(file)) {
                                    if (std::filesystem::exists(gltf)) return model(content, gltf, false);
                                    return model(content, glb, true);
                                }
                                auto mesh = std::make_unique<Mesh>();
                                content.readFieldsFromText(*typeOf<Mesh>(), mesh.get(), file.string(), readAll(file));
                                mesh->validate(file.string());
                                return mesh;
                            });
}

}  // namespace engine

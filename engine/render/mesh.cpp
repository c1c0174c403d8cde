#include "engine/render/mesh.h"

#include "engine/content/content.h"
#include "engine/core/text_input.h"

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

void registerMeshLoader() {
    Content::registerLoader(*typeOf<Mesh>(), ".json",
                            [](Content& content, const std::filesystem::path& file,
                               std::string_view) -> std::unique_ptr<Asset> {
                                std::string text;
                                std::string why;
                                if (!readFileBounded(file, kMaxTextFileBytes, text, why))
                                    throw ContentError(file.string() + ": " + why);
                                auto mesh = std::make_unique<Mesh>();
                                content.readFieldsFromText(*typeOf<Mesh>(), mesh.get(), file.string(), text);
                                mesh->validate(file.string());
                                return mesh;
                            });
}

}  // namespace engine

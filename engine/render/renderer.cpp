/*
 * Implements what drawn components share: material slots, a place in the RenderWorld's list while
 * enabled, and world bounds. Each slot has a shared material and, once material() has been called
 * for it, an instance owned by the renderer that remembers its source. drawnMaterial() prefers the
 * instance only while that source is still the slot's shared material. Meshes and decals get their
 * bounds by passing a local box through transformBounds(); a renderer that doesn't override
 * bounds() reports a point at its position.
 */
#include "engine/render/renderer.h"

#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/render_world.h"

namespace engine {

void TextMesh::reflect(TypeBuilder<TextMesh>& t) {
    registerTextAnchor();
    registerEnum<TextAlignment>("TextAlignment", {{"Left", TextAlignment::Left}, {"Center", TextAlignment::Center},
                                                  {"Right", TextAlignment::Right}});
    t.base<Renderer>();
    t.field("text", &TextMesh::text);
    t.field("color", &TextMesh::color);
    t.field("fontSize", &TextMesh::fontSize, {0, 1000});
    t.field("characterSize", &TextMesh::characterSize, {0});
    t.field("lineSpacing", &TextMesh::lineSpacing);
    t.field("anchor", &TextMesh::anchor);
    t.field("alignment", &TextMesh::alignment);
}

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
    registerEnum<PrimitiveShape>("PrimitiveShape", {{"Cube", PrimitiveShape::Cube}, {"Sphere", PrimitiveShape::Sphere},
                                                    {"Capsule", PrimitiveShape::Capsule}, {"Cylinder", PrimitiveShape::Cylinder},
                                                    {"Plane", PrimitiveShape::Plane}, {"Quad", PrimitiveShape::Quad}});
    t.base<Renderer>();
    t.field("shape", &MeshRenderer::shape);
    t.field("mesh", &MeshRenderer::mesh);
    t.field("castShadows", &MeshRenderer::castShadows);
    t.field("receiveShadows", &MeshRenderer::receiveShadows);
}

// ---- Renderer -----------------------------------------------------------------------------------

Material* Renderer::sharedMaterial() const {
    return sharedMaterials_.empty() ? nullptr : sharedMaterials_.front().get();
}

// Null still makes one slot, with an empty reference, so materialCount() is 1 afterwards.
void Renderer::setSharedMaterial(Material* material) { setSharedMaterials({Ref<Material>(material)}); }

void Renderer::setSharedMaterials(std::vector<Ref<Material>> materials) {
    sharedMaterials_ = std::move(materials);
    // The instances are owned here, so references and pointers obtained from material() or
    // materials() must not be used after this.
    instances_.value.clear();
}

Material& Renderer::material(int slot) {
    // Lets slot 0 be used on a renderer without materials by adding an empty slot, which raises
    // materialCount() to 1. Any other slot beyond the list throws.
    if (slot == 0 && sharedMaterials_.empty()) sharedMaterials_.emplace_back();
    if (slot < 0 || slot >= materialCount())
        throw std::out_of_range("material slot " + std::to_string(slot) + " of a renderer with " +
                                std::to_string(materialCount()) + " on '" + gameObject().name() + "'");
    // Growing the vector moves the owning pointers and not the materials, so references to
    // instances of other slots stay valid.
    if (instances_.value.size() < sharedMaterials_.size()) instances_.value.resize(sharedMaterials_.size());
    const Material* shared = sharedMaterials_[static_cast<std::size_t>(slot)].get();
    Instance& instance = instances_.value[static_cast<std::size_t>(slot)];
    // The source is compared by address, which catches a shared material replaced without
    // setSharedMaterials(), as through the reflected field. Later edits to the same shared
    // material don't reach an existing instance.
    if (!instance.material || instance.source != shared) {
        instance.material = shared ? std::make_unique<Material>(*shared) : std::make_unique<Material>();
        instance.material->setPath((shared ? shared->path() : std::string("Default")) + " (Instance)");
        instance.source = shared;
    }
    return *instance.material;
}

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    // With no slots the loop doesn't run and the result is empty; unlike material(0), this adds no
    // slot.
    for (int i = 0; i < materialCount(); ++i) out.push_back(&material(i));
    return out;
}

Material* Renderer::drawnMaterial(int slot) const {
    if (slot < 0 || slot >= materialCount()) return nullptr;
    const auto i = static_cast<std::size_t>(slot);
    Material* shared = sharedMaterials_[i].get();
    // Looks up without creating anything. The instance list may be shorter than the slot list, so
    // the index is tested first; an instance from another source is passed over.
    if (i < instances_.value.size() && instances_.value[i].material && instances_.value[i].source == shared)
        return instances_.value[i].material.get();
    return shared;
}

Bounds Renderer::bounds() const { return Bounds(transform().position(), Vector3::zero()); }

void Renderer::onEnable() { world().service<RenderWorld>().renderers().add(*this); }

void Renderer::onDisable() { world().service<RenderWorld>().renderers().remove(*this); }

// ---- shapes -------------------------------------------------------------------------------------

Bounds primitiveBounds(PrimitiveShape shape) {
    switch (shape) {
        case PrimitiveShape::Cube:
        // Bounds takes a centre and a full size, so this box runs from -0.5 to 0.5 on each axis.
        case PrimitiveShape::Sphere: return Bounds(Vector3::zero(), Vector3::one());
        case PrimitiveShape::Capsule:
        case PrimitiveShape::Cylinder: return Bounds(Vector3::zero(), Vector3{1, 2, 1});
        case PrimitiveShape::Plane: return Bounds(Vector3::zero(), Vector3{10, 0, 10});
        case PrimitiveShape::Quad: return Bounds(Vector3::zero(), Vector3{1, 1, 0});
    }
    // Reached only with a value outside the enum.
    return {};
}

Bounds transformBounds(const Transform& transform, const Bounds& local) {
    const Matrix4x4 m = transform.localToWorldMatrix();
    // Starts as a point at the transformed centre, so the result doesn't stretch to the world
    // origin.
    Bounds out(m.multiplyPoint3x4(local.center), Vector3::zero());
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 pick the sign of x, y and z: corner 5 (binary 101) is +x, -y, +z. All
        // eight are needed because rotation can make any corner the outermost; a unit cube turned
        // 45 degrees about Z becomes about 1.41 wide.
        const Vector3 sign{(corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f};
        out.encapsulate(m.multiplyPoint3x4(local.center + Vector3::scale(local.extents, sign)));
    }
    return out;
}

Bounds MeshRenderer::bounds() const {
    return transformBounds(transform(), mesh ? mesh->bounds() : primitiveBounds(shape));
}

std::array<Vector3, 4> Decal::corners() const {
    const Transform& t = transform();
    const float hx = size.x * 0.5f;
    const float hy = size.y * 0.5f;
    return {t.transformPoint({-hx, -hy, 0}), t.transformPoint({hx, -hy, 0}), t.transformPoint({hx, hy, 0}),
            t.transformPoint({-hx, hy, 0})};
}

Bounds Decal::bounds() const {
    // The box starts at the quad and reaches back along -Z: a depth of 0.1 puts the centre at
    // -0.05 and covers z from -0.1 to 0.
    return transformBounds(transform(), Bounds(Vector3{0, 0, -depth * 0.5f}, Vector3{size.x, size.y, depth}));
}

}  // namespace engine

#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/text_anchor.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/not_copied.h"

namespace engine {

// Base of everything drawn with materials. Drawn while enabled on an active object. Content sets the
// shared materials; material() gives this renderer a copy of its own to write to, so a per-object tint
// never leaks into the shared asset or into other renderers.
class Renderer : public Component {
public:
    // Slot 0's shared material, or null.
    Material* sharedMaterial() const;
    const std::vector<Ref<Material>>& sharedMaterials() const { return sharedMaterials_; }
    // Replaces the shared materials and drops the instances made from the old ones.
    void setSharedMaterial(Material* material);
    void setSharedMaterials(std::vector<Ref<Material>> materials);

    // Slot 0's own instance, made on first use (an empty material when the slot has none).
    Material& material() { return material(0); }
    Material& material(int slot);
    // Every slot's own instance.
    std::vector<Material*> materials();
    int materialCount() const { return static_cast<int>(sharedMaterials_.size()); }
    // What a slot is drawn with: its instance when one was made, else the shared material (or null).
    Material* drawnMaterial(int slot) const;

    // World-space box around what is drawn.
    virtual Bounds bounds() const;

    void onEnable() override;
    void onDisable() override;

    static void reflect(TypeBuilder<Renderer>& t) { t.field("materials", &Renderer::sharedMaterials_); }

private:
    struct Instance {
        std::unique_ptr<Material> material;
        const Material* source = nullptr;  // the shared material it was copied from
    };

    std::vector<Ref<Material>> sharedMaterials_;
    // A clone uses the shared materials again: instances belong to the renderer that made them.
    NotCopied<std::vector<Instance>> instances_;
};

enum class PrimitiveShape { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

// The local box of a primitive of unit size: cube and sphere 1, capsule and cylinder 1 wide and 2 high,
// plane 10 × 10 on XZ, quad 1 × 1 on XY.
Bounds primitiveBounds(PrimitiveShape shape);

// World box around a local box placed by a transform.
Bounds transformBounds(const Transform& transform, const Bounds& local);

// A primitive shape, or a mesh asset when one is set.
class MeshRenderer final : public Renderer {
public:
    PrimitiveShape shape = PrimitiveShape::Cube;
    Ref<Mesh> mesh;
    bool castShadows = true;
    bool receiveShadows = true;

    Bounds bounds() const override;

    static void reflect(TypeBuilder<MeshRenderer>& t);
};

enum class TextAlignment { Left, Center, Right };

// Text drawn in the world, in the object's XY plane facing −Z (towards a camera looking along +Z).
// Colours may exceed 1 for bright labels. Shown or hidden through its enabled flag as a renderer.
class TextMesh final : public Renderer {
public:
    std::string text;
    Color color = Color::white();
    int fontSize = 0;           // 0: the font's own size
    float characterSize = 1;    // world size of one font unit
    float lineSpacing = 1;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;

    static void reflect(TypeBuilder<TextMesh>& t);
};

// A quad projected onto the surface behind it: the quad lies in the object's XY plane, seen from its +Z
// side, and covers what lies within `depth` behind it (along −Z). The colour multiplies the material's.
class Decal : public Renderer {
public:
    Vector2 size{1, 1};
    float depth = 0.1f;
    Color color = Color::white();

    // World corners of the quad: lower left, lower right, upper right, upper left.
    std::array<Vector3, 4> corners() const;
    Bounds bounds() const override;

    static void reflect(TypeBuilder<Decal>& t) {
        t.base<Renderer>();
        t.field("size", &Decal::size);
        t.field("depth", &Decal::depth);
        t.field("color", &Decal::color);
    }
};

}  // namespace engine

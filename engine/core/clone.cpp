/*
 * Copies a game object tree in two passes that share one map from originals to copies. The first
 * walks the tree in pre-order, building objects and components and recording each pair; the second
 * goes through the copies' reflected fields and redirects references found in the map. The passes
 * stay separate because a field may refer to an object later in the walk, which has no copy yet.
 */
#include "engine/core/clone.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.h"

namespace engine {
namespace {

using CloneMap = std::unordered_map<const Object*, Object*>;

void remapField(const FieldType* ft, void* p, const CloneMap& map) {
    switch (ft->kind) {
        case FieldKind::Ref: {
            auto* r = static_cast<RefBase*>(p);
            if (Object* o = r->object()) {
                // A target with no entry in the map has no copy, so the reference is left as it
                // was.
                auto it = map.find(o);
                if (it != map.end()) r->reset(it->second);
            }
            break;
        }
        case FieldKind::List: {
            const std::size_t n = ft->listSize(p);
            for (std::size_t i = 0; i < n; ++i) remapField(ft->element, ft->listAt(p, i), map);
            break;
        }
        case FieldKind::Struct:
            for (const FieldInfo& f : ft->structType()->fields) remapField(f.type, f.access(p), map);
            break;
        default: break;
    }
}

// Decides from the type alone, without touching data, so a long list of plain numbers is skipped
// whole instead of being visited element by element.
bool holdsRefs(const FieldType* ft) {
    switch (ft->kind) {
        case FieldKind::Ref: return true;
        case FieldKind::List: return holdsRefs(ft->element);
        case FieldKind::Struct: {
            const auto& fields = ft->structType()->fields;
            return std::any_of(fields.begin(), fields.end(), [](const FieldInfo& f) { return holdsRefs(f.type); });
        }
        default: return false;
    }
}

GameObject* copyTree(const GameObject& original, GameObject* parent, CloneMap& map,
                     std::vector<std::unique_ptr<GameObject>>& made, Log& log) {
    auto owned = std::make_unique<GameObject>(original.name());
    GameObject* g = owned.get();
    g->setTag(original.tag());
    g->setLayer(original.layer());
    g->setHideFlags(original.hideFlags());
    g->setStatic(original.isStatic());
    if (!original.activeSelf()) g->setActive(false);
    Transform& t = g->transform();
    const Transform& ot = original.transform();
    t.setLocalPosition(ot.localPosition());
    t.setLocalRotation(ot.localRotation());
    t.setLocalScale(ot.localScale());
    map[&original] = g;
    map[&ot] = &t;
    // Starts at 1 because the transform comes with the new object and was copied and mapped above.
    for (std::size_t i = 1; i < original.components().size(); ++i) {
        const Component& c = *original.components()[i];
        if (c.isDestroyed()) continue;
        if (!c.type().clone) {
            log.error("Cannot copy a component of type " + c.type().name + " on '" + original.name() + "'");
            continue;
        }
        // The fresh clone may still refer to objects in the original tree; the second pass in
        // cloneObjectTree corrects that.
        map[&c] = g->attach(c.type().clone(c), c.type());
    }
    if (parent) t.setParent(&parent->transform(), false);
    // Only ownership moves here, so g stays valid for the recursion below. Pushing before visiting
    // the children is what puts the root first.
    made.push_back(std::move(owned));
    for (Transform* k : ot.children()) copyTree(k->gameObject(), g, map, made, log);
    return g;
}

}  // namespace

std::vector<std::unique_ptr<GameObject>> cloneObjectTree(const GameObject& original, Log& log) {
    CloneMap map;
    std::vector<std::unique_ptr<GameObject>> made;
    copyTree(original, nullptr, map, made, log);
    for (const auto& g : made) {
        for (std::size_t i = 1; i < g->components().size(); ++i) {
            Component& c = *g->components()[i];
            void* self = c.type().self(&c);
            for (const FieldInfo& f : c.type().fields) {
                if (holdsRefs(f.type)) remapField(f.type, f.access(self), map);
            }
        }
    }
    return made;
}

}  // namespace engine

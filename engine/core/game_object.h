#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/name.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"

namespace engine {

class World;
class Scene;

// Hide flags, as bits: the bridge's receiver uses 61 (hidden, not editable, never saved or unloaded).
enum HideFlags : int {
    HideNone = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    HideAndDontSave = 61,
};

// A component that answers a message, and the operation that does.
struct MessageHandler {
    Component* component;
    const OperationInfo* operation;
};

// A node of the scene: name, tag, layer, active flag and its components, the Transform first.
// Objects with no world are inert (templates, or a scene file being built): they get no callbacks.
class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_.str(); }
    Name tagName() const { return tag_; }
    void setTag(std::string_view tag);
    bool compareTag(std::string_view tag) const { return tag_ == Name(tag); }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }
    int hideFlags() const { return hideFlags_; }
    void setHideFlags(int flags) { hideFlags_ = flags; }
    // Static scenery: navigation bakes its walkable surface from these objects.
    bool isStatic() const { return static_; }
    void setStatic(bool s) { static_ = s; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() const { return *transform_; }
    World* world() const { return world_; }
    bool isTemplate() const { return world_ == nullptr; }
    Scene* scene() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* getComponent(const TypeInfo& type) const;
    Component* addComponent(const TypeInfo& type);
    template <class T> T* getComponent() const;
    template <class T> void getComponents(std::vector<T*>& out) const;
    template <class T> T* addComponent();
    // Depth-first over this object and its descendants.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    // This object, then each ancestor.
    template <class T> T* getComponentInParent() const;

    void sendMessage(Name message, const Value& arg = {}, SendOptions opts = SendOptions::DontRequireReceiver);
    void sendMessageUpwards(Name message, const Value& arg = {}, SendOptions opts = SendOptions::DontRequireReceiver);
    void broadcastMessage(Name message, const Value& arg = {}, SendOptions opts = SendOptions::DontRequireReceiver);

    // Adds an already made component (the content loader and cloning use this).
    Component* attach(std::unique_ptr<Component> component, const TypeInfo& type);

    // The components that answer `message` with an argument of `kind`, in component order. Kept per
    // object after the first look-up, so repeated messages do not search every component's type.
    std::span<const MessageHandler> handlersFor(Name message, ValueKind kind) const;

private:
    friend class World;
    friend class Transform;
    struct HandlerCache;
    void forgetHandlers();

    std::string name_;
    Name tag_;
    int layer_ = 0;
    int hideFlags_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    bool static_ = false;
    World* world_ = nullptr;
    int sceneHandle_ = -1;   // roots only: the scene they belong to
    int storageIndex_ = -1;  // place in the world's object storage
    int bearerIndex_ = -1;   // place among the world's objects of its name
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::unique_ptr<HandlerCache> handlerCache_;
};

// ---- templates ------------------------------------------------------------------------------

template <class T>
T* GameObject::getComponent() const {
    if constexpr (std::is_same_v<T, Transform>) {
        return transform_;
    } else {
        for (const auto& c : components_) {
            if (auto* t = componentAs<T>(c.get()); t && !c->isDestroyed()) return t;
        }
        return nullptr;
    }
}

template <class T>
void GameObject::getComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
        if (auto* t = componentAs<T>(c.get()); t && !c->isDestroyed()) out.push_back(t);
    }
}

template <class T>
T* GameObject::addComponent() {
    return static_cast<T*>(addComponent(*typeOf<T>()));
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && world_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (Transform* c : transform_->children()) {
        if (T* t = c->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    struct Walk {
        static void run(const GameObject& g, bool inactive, std::vector<T*>& out) {
            if (!inactive && !g.activeInHierarchy_ && g.world_) return;
            g.getComponents<T>(out);
            for (Transform* c : g.transform_->children()) run(c->gameObject(), inactive, out);
        }
    };
    Walk::run(*this, includeInactive, out);
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        if (T* c = t->gameObject().getComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
T* Component::getComponent() const {
    return gameObject_->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return gameObject_->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const {
    return gameObject_->getComponentInParent<T>();
}

}  // namespace engine

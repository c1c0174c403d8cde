#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/hooks.h"
#include "engine/core/name.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/value.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Log;
struct TypeInfo;
class Routine;
class Collider;
struct Collision;
struct PointerEventData;

enum class SendOptions { DontRequireReceiver, RequireReceiver };

// Base of everything attached to a game object. Hooks are public virtuals; a subclass overrides only
// what it needs (and must keep the overrides public so the registry can see them).
class Component : public Object {
public:
    Component() = default;
    // Copies configuration only; the copy belongs to no object until the engine attaches it.
    Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onAnimatorMove() {}
    virtual void onAnimatorIK(int /*layer*/) {}
    virtual void onPointerDown(PointerEventData&) {}
    virtual void onPointerDrag(PointerEventData&) {}
    virtual void onPointerUp(PointerEventData&) {}
    virtual void onPointerClick(PointerEventData&) {}

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    World& world() const;
    bool hasWorld() const;
    const TypeInfo& type() const { return *type_; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    const std::string& tag() const;
    bool compareTag(std::string_view tag) const;

    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;

    // Short forms of the world's services, for component code.
    float deltaTime() const;
    float time() const;
    Log& log() const;
    GameObject* find(std::string_view nameOrPath) const;
    void destroy(Object& target, float delay = 0) const;
    void destroy(GameObject* target, float delay = 0) const;

    void sendMessage(Name message, const Value& arg = {}, SendOptions opts = SendOptions::DontRequireReceiver) const;
    void sendMessageUpwards(Name message, const Value& arg = {},
                            SendOptions opts = SendOptions::DontRequireReceiver) const;
    void broadcastMessage(Name message, const Value& arg = {},
                          SendOptions opts = SendOptions::DontRequireReceiver) const;

    // Timed calls of this component's own operations by name, on game time.
    void invoke(Name operation, float delay);
    void invokeRepeating(Name operation, float delay, float rate);
    void cancelInvoke();
    void cancelInvoke(Name operation);
    bool isInvoking(Name operation) const;
    bool isInvoking() const;

    // Routines hosted by this component; they stop when its object is deactivated or destroyed.
    int startRoutine(Routine routine);
    int startRoutine(Name operation, const Value& arg = {});
    void stopRoutine(int id);
    void stopAllRoutines();

private:
    friend class World;
    friend class GameObject;

    GameObject* gameObject_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;        // onEnable ran and onDisable has not yet
    bool started_ = false;
    bool startQueued_ = false;
    std::int64_t startFrame_ = 0;  // the frame in which it was queued for its start
    bool destroyQueued_ = false;
    std::array<int, kFrameHookCount> hookSlots_{-1, -1, -1};
};

// `c` as a T, or null. A class nothing derives from is told by its exact type, cheaper than the walk
// of the class tree a dynamic_cast makes: look-ups and drawing ask thousands of times a frame.
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_final_v<T>) {
        return c && typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}

}  // namespace engine

#include "engine/core/game_object.h"

#include "engine/core/world.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)), tag_("Untagged") {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    t->type_ = typeOf<Transform>();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::setTag(std::string_view tag) {
    const Name old = tag_;
    tag_ = Name(tag);
    if (world_ && old != tag_) world_->objectTagChanged(*this, old);
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (world_) {
        world_->objectActiveChanged(*this);
    } else {
        const Transform* p = transform_->parent();
        activeInHierarchy_ = active && (!p || p->gameObject().activeInHierarchy_);
    }
}

Scene* GameObject::scene() const {
    if (!world_) return nullptr;
    return world_->sceneByHandle(transform_->root().gameObject().sceneHandle_);
}

Component* GameObject::getComponent(const TypeInfo& type) const {
    for (const auto& c : components_) {
        if (!c->isDestroyed() && c->type().isA(type)) return c.get();
    }
    return nullptr;
}

Component* GameObject::addComponent(const TypeInfo& type) {
    if (!type.isComponent || !type.create) {
        throw std::logic_error("cannot add a component of type " + type.name);
    }
    std::unique_ptr<Object> made = type.create();
    std::unique_ptr<Component> c(static_cast<Component*>(made.release()));
    return attach(std::move(c), type);
}

Component* GameObject::attach(std::unique_ptr<Component> component, const TypeInfo& type) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->type_ = &type;
    components_.push_back(std::move(component));
    if (world_) world_->componentAdded(*c);
    return c;
}

void GameObject::sendMessage(Name message, const Value& arg, SendOptions opts) {
    if (world_) world_->sendMessage(*this, message, arg, opts);
}

void GameObject::sendMessageUpwards(Name message, const Value& arg, SendOptions opts) {
    if (world_) world_->sendMessageUpwards(*this, message, arg, opts);
}

void GameObject::broadcastMessage(Name message, const Value& arg, SendOptions opts) {
    if (world_) world_->broadcastMessage(*this, message, arg, opts);
}

}  // namespace engine

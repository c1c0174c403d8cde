/*
 * Builds game objects, keeps their components and resolves which of them answer a message. Changes
 * to name, tag or active flag are stored here first and then passed to the world, if there is one,
 * so it can update its own records. Message sending goes wholly through the world, while
 * handlersFor supplies the receivers from a per-object cache. Whatever adds a component must drop
 * that cache, as attach does.
 */
#include "engine/core/game_object.h"

#include <utility>

#include "engine/core/world.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)), tag_("Untagged") {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    t->type_ = typeOf<Transform>();
    components_.push_back(std::move(t));
}

// Each entry marks a run in the shared handlers vector by offset, not pointer, because the vector
// may reallocate as later runs are appended.
struct GameObject::HandlerCache {
    struct Entry {
        std::uint32_t message;
        ValueKind kind;
        std::uint32_t first;
        std::uint32_t count;
    };
    std::vector<Entry> entries;
    std::vector<MessageHandler> handlers;
};

GameObject::~GameObject() = default;

// Spans returned earlier by handlersFor point into the cache and dangle after this.
void GameObject::forgetHandlers() { handlerCache_.reset(); }

std::span<const MessageHandler> GameObject::handlersFor(Name message, ValueKind kind) const {
    if (!handlerCache_) handlerCache_ = std::make_unique<HandlerCache>();
    HandlerCache& cache = *handlerCache_;
    for (const HandlerCache::Entry& e : cache.entries) {
        if (e.message == message.id() && e.kind == kind) return {cache.handlers.data() + e.first, e.count};
    }
    // Objects hear few kinds of message; one that hears many starts over rather than grow without bound.
    if (cache.entries.size() >= 32) {
        cache.entries.clear();
        cache.handlers.clear();
    }
    // A miss scans the components once. Finding no handler is cached too, as a run with count 0,
    // so unanswered messages also skip the scan next time.
    const auto first = static_cast<std::uint32_t>(cache.handlers.size());
    for (const auto& c : components_) {
        if (c->isDestroyed()) continue;
        if (const OperationInfo* op = c->type().operation(message, kind)) cache.handlers.push_back({c.get(), op});
    }
    const auto count = static_cast<std::uint32_t>(cache.handlers.size()) - first;
    cache.entries.push_back({message.id(), kind, first, count});
    return {cache.handlers.data() + first, count};
}

void GameObject::setName(std::string name) {
    if (name == name_) return;
    // The new name is in place before the world hears of it, and the old one goes along as the
    // argument.
    std::string old = std::exchange(name_, std::move(name));
    if (world_) world_->objectRenamed(*this, old);
}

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
        // Without a world the flag is worked out here from the parent: activating an object under
        // an inactive parent leaves activeInHierarchy_ false.
        const Transform* p = transform_->parent();
        activeInHierarchy_ = active && (!p || p->gameObject().activeInHierarchy_);
    }
}

Scene* GameObject::scene() const {
    if (!world_) return nullptr;
    // Only a root's handle counts, so a child reports the scene of its topmost ancestor.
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
    // The isComponent test above is what justifies this unchecked downcast.
    std::unique_ptr<Component> c(static_cast<Component*>(made.release()));
    return attach(std::move(c), type);
}

Component* GameObject::attach(std::unique_ptr<Component> component, const TypeInfo& type) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->type_ = &type;
    components_.push_back(std::move(component));
    // The owner and type are set and the stale cache dropped before the world is told, so code run
    // from componentAdded sees a complete component.
    forgetHandlers();
    if (world_) world_->componentAdded(*c);
    return c;
}

void GameObject::sendMessage(Name message, const Value& arg, SendOptions opts) {
    // Without a world the message is dropped, whatever opts asks for.
    if (world_) world_->sendMessage(*this, message, arg, opts);
}

void GameObject::sendMessageUpwards(Name message, const Value& arg, SendOptions opts) {
    if (world_) world_->sendMessageUpwards(*this, message, arg, opts);
}

void GameObject::broadcastMessage(Name message, const Value& arg, SendOptions opts) {
    if (world_) world_->broadcastMessage(*this, message, arg, opts);
}

}  // namespace engine

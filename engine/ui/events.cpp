/*
 * Runs the handlers of a UI event: first the calls bound in content, each naming an operation on a
 * target component, then the callbacks added from code. Bound calls reach their target through the
 * world's callOperation(), callbacks run under its guarded().
 */
#include "engine/ui/events.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace engine {

void BoundCall::reflect(TypeBuilder<BoundCall>& t) {
    t.field("target", &BoundCall::target);
    t.field("operation", &BoundCall::operation);
    t.field("argument", &BoundCall::argument);
    t.field("intValue", &BoundCall::intValue);
    t.field("floatValue", &BoundCall::floatValue);
    t.field("boolValue", &BoundCall::boolValue);
    t.field("stringValue", &BoundCall::stringValue);
    t.field("objectValue", &BoundCall::objectValue);
    t.field("componentValue", &BoundCall::componentValue);
}

void BoundCall::invoke(const Component& owner, const Value& eventArgument) const {
    World& world = owner.world();
    Component* c = target.get();
    if (!c) {
        // A missing target is logged and skipped, so the event's remaining calls still run.
        world.log().error("'" + owner.name() + "': the target of the bound call " + operation + " is missing");
        return;
    }
    Value arg;
    switch (argument) {
        // None passes on the event's own argument; the other kinds send their fixed value in its
        // place.
        case CallArgument::None: arg = eventArgument; break;
        case CallArgument::Int: arg = Value(intValue); break;
        case CallArgument::Float: arg = Value(floatValue); break;
        case CallArgument::Bool: arg = Value(boolValue); break;
        case CallArgument::String: arg = Value(stringValue); break;
        case CallArgument::Object: arg = Value(static_cast<Object*>(objectValue.get())); break;
        case CallArgument::Component: arg = Value(static_cast<Object*>(componentValue.get())); break;
    }
    world.callOperation(*c, Name(operation), arg);
}

int UIEvent::addListener(Callback callback) {
    // Ids count up and aren't reused after a removal, so an old id can't remove a later listener.
    const int id = nextId_++;
    callbacks_.emplace_back(id, std::move(callback));
    return id;
}

bool UIEvent::removeListener(int id) {
    return std::erase_if(callbacks_, [id](const auto& entry) { return entry.first == id; }) > 0;
}

void UIEvent::invoke(const Component& owner, const Value& eventArgument) const {
    // Copies, so listeners may change this event (or destroy its owner) while it runs.
    const std::vector<BoundCall> boundNow = calls;
    // A listener added during the run is first called by the next invoke, and one removed during
    // it still runs this time.
    const auto callbacksNow = callbacks_;
    const Ref<Component> alive(const_cast<Component*>(&owner));
    World& world = owner.world();
    for (const BoundCall& call : boundNow) {
        // Tested before each handler: once one has destroyed the owner, the rest are not run.
        if (!alive) return;
        call.invoke(owner, eventArgument);
    }
    for (const auto& [id, callback] : callbacksNow) {
        if (!alive) return;
        // Callbacks don't receive the event argument; only bound calls do.
        world.guarded(owner, "UI listener", callback);
    }
}

void UIEvent::reflect(TypeBuilder<UIEvent>& t) { t.field("calls", &UIEvent::calls); }

}  // namespace engine

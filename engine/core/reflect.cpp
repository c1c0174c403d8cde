/*
 * Looks up types, fields, enum members and operations at run time by name or id. Types enter one
 * registry under unique names, and the helpers at the end combine it with a component's own
 * TypeInfo to reach components and field values from plain text. Failed look-ups return null or
 * false; only a duplicate type name throws.
 */
#include "engine/core/reflect.h"

#include "engine/core/game_object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {

const std::string* EnumInfo::nameOf(int value) const {
    // If several members share a value, the first one listed gives the name.
    for (const auto& [n, v] : members) {
        if (v == value) return &n;
    }
    return nullptr;
}

bool EnumInfo::valueOf(std::string_view member, int& value) const {
    for (const auto& [n, v] : members) {
        if (n == member) {
            value = v;
            return true;
        }
    }
    return false;
}

bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        // Compares addresses, so each type must be described by a single TypeInfo object.
        if (t == &other) return true;
    }
    return false;
}

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    for (const FieldInfo& f : fields) {
        if (f.name == fieldName) return &f;
    }
    return nullptr;
}

// Fills an open-addressing table with linear probing. Its size is a power of two at least twice
// the number of operations, so 3 operations get 8 slots and probing always meets a free one. Id 0
// marks a free slot. Slots point into operations, so rebuild after changing that.
void TypeInfo::buildOperationIndex() {
    operationIndex.clear();
    if (operations.empty()) return;
    std::size_t size = 4;
    while (size < operations.size() * 2) size *= 2;
    operationIndex.assign(size, {});
    const std::size_t mask = size - 1;
    for (const auto& [id, overloads] : operations) {
        std::size_t i = (id * 2654435761u) & mask;
        while (operationIndex[i].id != 0) i = (i + 1) & mask;
        operationIndex[i] = {id, &overloads};
    }
}


TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry r;
    return r;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

void TypeRegistry::requireFree(const std::string& name) const {
    // Content, scripts and messages find a type by its name: a second one would silently stand in for the first.
    if (byName_.contains(name)) throw std::logic_error("Type name '" + name + "' is registered twice");
}

void TypeRegistry::add(TypeInfo* info) {
    // Checked before either container changes, so a rejected type leaves no trace. Only the
    // pointer is kept: info must outlive its use through the registry.
    requireFree(info->name);
    byName_[info->name] = info;
    ordered_.push_back(info);
}

Component* componentByTypeName(const GameObject& object, std::string_view typeName) {
    const TypeInfo* type = TypeRegistry::instance().find(typeName);
    return type ? object.getComponent(*type) : nullptr;
}

void* reflectedField(Component& c, std::string_view field, FieldKind kind) {
    const FieldInfo* f = c.type().field(field);
    // The kind check protects callers, who cast the untyped result.
    if (!f || f->type->kind != kind) return nullptr;
    return f->access(c.type().self(&c));
}

Object* reflectedReference(Component& c, std::string_view field) {
    // Every reference field is a Ref<T>, whose untyped part holds the target.
    auto* ref = static_cast<RefBase*>(reflectedField(c, field, FieldKind::Ref));
    return ref ? ref->object() : nullptr;
}

std::string shortTypeName(const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> full(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 ? full.get() : t.name();
    // Keeps what follows the last scope mark: engine::Transform becomes Transform.
    const std::size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace engine

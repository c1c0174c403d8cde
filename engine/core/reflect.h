/*
 * Builds run-time descriptions of C++ types, so that fields can be reached and component methods
 * called by name. typeOf<T>() makes a TypeInfo on first use: registerType fills in the basics,
 * hands a TypeBuilder to T::reflect to add fields and operations, then indexes the operations and
 * passes the result to the registry. Fields are reached through functions on void* and described
 * by one FieldType per C++ type. A call goes from a name and a value kind to an OperationInfo,
 * whose thunk restores the typed method pointer. Per-type static slots hold the results, and the
 * first registration stays.
 */
#pragma once

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/name.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/value.h"
#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace engine {

class GameObject;
struct TypeInfo;

// ---- enumerations -------------------------------------------------------------------------

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> members;

    const std::string* nameOf(int value) const;
    bool valueOf(std::string_view member, int& value) const;
};

// Each enumeration type gets its own static pointer, null until registerEnum fills it. Returning a
// reference lets the same function serve for reading and for setting.
template <class E>
const EnumInfo*& enumSlot() {
    static const EnumInfo* info = nullptr;
    return info;
}

// Registers the member names of an enumeration so content files can name its values.
// Registering the same enumeration again keeps the first registration.
template <class E>
void registerEnum(std::string name, std::vector<std::pair<std::string, E>> members) {
    static_assert(std::is_enum_v<E> && sizeof(E) == sizeof(int), "enumerations are stored as int");
    if (enumSlot<E>()) return;
    // The object is never deleted, so pointers handed out through enumSlot stay valid for the rest
    // of the run.
    auto* info = new EnumInfo{std::move(name), {}};
    for (auto& [n, v] : members) info->members.emplace_back(n, static_cast<int>(v));
    enumSlot<E>() = info;
}

// ---- field types ----------------------------------------------------------------------------

enum class FieldKind {
    Bool, Int, Float, String, Enum, Vector2, Vector3, Vector4, Quaternion, Color, Rect, Curve,
    Ref,     // Ref<GameObject>, Ref<Component type> or Ref<asset type>
    List,    // std::vector<element>
    Struct,  // a plain struct with its own reflect()
};

// Describes how to handle a field of one C++ type without knowing that type at compile time. The
// function pointers apply only to the kinds named beside them and stay null for the others, so
// check kind before calling one.
struct FieldType {
    FieldKind kind;
    const char* description;
    const EnumInfo* (*enumInfo)() = nullptr;          // Enum
    const TypeInfo* (*structType)() = nullptr;        // Struct
    const TypeInfo* (*refType)() = nullptr;           // Ref: null result = GameObject
    // A null object is accepted too, since an empty reference is a valid value.
    bool (*accepts)(Object*) = nullptr;               // Ref: can this object be stored
    const FieldType* element = nullptr;               // List
    std::size_t (*listSize)(const void*) = nullptr;
    void (*listResize)(void*, std::size_t) = nullptr;
    // Gives the address of one element. A later listResize may move the elements, so fetch the
    // address again after resizing. The index is not checked.
    void* (*listAt)(void*, std::size_t) = nullptr;
};

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using Element = T; };

template <class T> struct TypeBuilder;

// Types derived from Object are excluded: they are held through Ref and described by refType,
// never embedded as a struct field.
template <class T>
concept ReflectedStruct = requires(TypeBuilder<T>& b) { T::reflect(b); } && !std::is_base_of_v<Object, T>;

template <class T> const TypeInfo* typeOf();

// Returns the one static FieldType for F, with const and volatile removed. The choice is made at
// compile time, and a type that matches no branch stops the build. Lists recurse:
// std::vector<std::vector<int>> gives a List whose element is a List whose element is Int.
template <class F>
const FieldType* fieldTypeOf() {
    using T = std::remove_cv_t<F>;
    if constexpr (std::is_same_v<T, bool>) { static const FieldType t{FieldKind::Bool, "a boolean"}; return &t; }
    else if constexpr (std::is_same_v<T, int>) { static const FieldType t{FieldKind::Int, "an integer"}; return &t; }
    else if constexpr (std::is_same_v<T, float>) { static const FieldType t{FieldKind::Float, "a number"}; return &t; }
    else if constexpr (std::is_same_v<T, std::string>) { static const FieldType t{FieldKind::String, "a string"}; return &t; }
    else if constexpr (std::is_enum_v<T>) {
        static_assert(sizeof(T) == sizeof(int), "enumerations are stored as int");
        // The slot is read when enumInfo is called, not when the field is described, so an
        // enumeration may be registered after the types that use it. Until then the result is
        // null.
        static const FieldType t{FieldKind::Enum, "an enumeration member name", [] { return enumSlot<T>(); }};
        return &t;
    }
    else if constexpr (std::is_same_v<T, Vector2>) { static const FieldType t{FieldKind::Vector2, "[x, y]"}; return &t; }
    else if constexpr (std::is_same_v<T, Vector3>) { static const FieldType t{FieldKind::Vector3, "[x, y, z]"}; return &t; }
    else if constexpr (std::is_same_v<T, Vector4>) { static const FieldType t{FieldKind::Vector4, "[x, y, z, w]"}; return &t; }
    else if constexpr (std::is_same_v<T, Quaternion>) { static const FieldType t{FieldKind::Quaternion, "Euler degrees [x, y, z]"}; return &t; }
    else if constexpr (std::is_same_v<T, Color>) { static const FieldType t{FieldKind::Color, "[r, g, b, a]"}; return &t; }
    else if constexpr (std::is_same_v<T, Rect>) { static const FieldType t{FieldKind::Rect, "[x, y, width, height]"}; return &t; }
    else if constexpr (std::is_same_v<T, AnimationCurve>) { static const FieldType t{FieldKind::Curve, "a curve"}; return &t; }
    else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        // The target's TypeInfo is looked up only when refType is called. Two classes that hold
        // references to each other can therefore both be described without one registration having
        // to finish inside the other.
        static const FieldType t{FieldKind::Ref, "a reference", nullptr, nullptr,
                                 []() -> const TypeInfo* {
                                     if constexpr (std::is_same_v<Target, GameObject>) return nullptr;
                                     else return typeOf<Target>();
                                 },
                                 [](Object* o) { return o == nullptr || dynamic_cast<Target*>(o) != nullptr; }};
        return &t;
    }
    else if constexpr (IsVector<T>::value) {
        using E = typename IsVector<T>::Element;
        // The element type is resolved at once, while the three functions cast the void* back to
        // the exact vector type. listAt takes an element's address, so the vector must hold real
        // objects, which rules out std::vector<bool>.
        static const FieldType t{FieldKind::List, "a list", nullptr, nullptr, nullptr, nullptr, fieldTypeOf<E>(),
                                 [](const void* v) { return static_cast<const T*>(v)->size(); },
                                 [](void* v, std::size_t n) { static_cast<T*>(v)->resize(n); },
                                 [](void* v, std::size_t i) -> void* { return &(*static_cast<T*>(v))[i]; }};
        return &t;
    }
    else if constexpr (ReflectedStruct<T>) {
        // As with references, the struct's own TypeInfo is fetched on demand, so a struct may hold
        // a list of its own type.
        static const FieldType t{FieldKind::Struct, "an object of fields", nullptr, [] { return typeOf<T>(); }};
        return &t;
    }
    else static_assert(sizeof(T) == 0, "field type cannot be reflected");
}

// ---- type information ----------------------------------------------------------------------

// The values a number field takes from content, both ends included.
struct FieldRange {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
};

struct FieldInfo {
    std::string name;
    const FieldType* type;
    // The pointer passed in must point to the type that owns this FieldInfo, not to Object or
    // Component. For types derived from Object, TypeInfo::self makes that conversion, which
    // matters when a base class does not sit at offset zero.
    std::function<void*(void*)> access;  // from the owner (as its own type) to the field
    FieldRange range = {};
};

// One callable method of a component. The thunk is the only code that knows the real type of the
// stored method bytes, so the two must be set together, as TypeBuilder::make does.
struct OperationInfo {
    using Thunk = void (*)(const OperationInfo&, Component&, const Value&);
    Name name;
    bool hasParam = false;
    ValueKind param = ValueKind::None;
    bool isRoutine = false;
    Thunk thunk = nullptr;
    // The member function pointer, kept as bytes so calling needs no allocation or type erasure.
    alignas(void*) unsigned char method[2 * sizeof(void*)] = {};

    // The target must be of the class that registered the operation or derive from it, because the
    // thunk casts without a check. Choose the operation with TypeInfo::operation so that the
    // argument kind fits.
    void call(Component& target, const Value& arg) const { thunk(*this, target, arg); }
};

// Everything known about one registered type. Fields and operations of a base named through
// TypeBuilder::base are copied in, so a lookup here needs no walk up the base chain.
struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::type_index cppType = typeid(void);
    bool isComponent = false;
    bool isAsset = false;
    std::uint32_t hooks = 0;
    std::vector<FieldInfo> fields;
    // Keyed by name id. Each list holds the overloads of one name, at most one for each parameter
    // kind and one without a parameter, as long as they are added through TypeBuilder::add.
    std::unordered_map<std::uint32_t, std::vector<OperationInfo>> operations;

    std::function<std::unique_ptr<Object>()> create;                 // components, assets, structs: a fresh one
    std::function<std::unique_ptr<Component>(const Component&)> clone;  // components
    // Set only for types derived from Object.
    std::function<void*(Object*)> self;                               // Object* to the type's own pointer

    // Open-addressed index over `operations`, so a lookup by name is a multiply, a mask and a compare.
    struct OperationSlot {
        std::uint32_t id = 0;
        const std::vector<OperationInfo>* overloads = nullptr;
    };
    // Points into `operations`, so it has to be rebuilt after operations are added or removed.
    // Lookups need a power-of-two size for the mask and at least one slot with id 0, or the probe
    // for an absent name would not end.
    std::vector<OperationSlot> operationIndex;
    void buildOperationIndex();
    const std::vector<OperationInfo>* overloadsOf(Name op) const {
        if (operationIndex.empty()) return nullptr;
        const std::size_t mask = operationIndex.size() - 1;
        // Linear probing that wraps at the end of the table. With 8 slots the mask is 7, and ids 1
        // and 9 both start at slot 1: if 1 sits there, a lookup of 9 moves on to slot 2.
        for (std::size_t i = (op.id() * 2654435761u) & mask;; i = (i + 1) & mask) {
            const OperationSlot& s = operationIndex[i];
            if (s.id == op.id()) return s.overloads;
            // An empty slot ends the run of colliding entries, so the name is not in the table.
            if (s.id == 0) return nullptr;
        }
    }

    bool isA(const TypeInfo& other) const;
    bool has(Hook h) const { return (hooks & h) != 0; }
    const FieldInfo* field(std::string_view fieldName) const;
    // The overload of `op` that takes `arg`, else the one without parameter; null when none.
    const OperationInfo* operation(Name op, const Value& arg) const { return operation(op, arg.kind()); }
    // Takes an exact match on kind at once and remembers the overload without a parameter as the
    // fallback. With overloads () and (int), an int argument picks (int) and a string picks (),
    // dropping the argument. With (int) alone, a string gives null, since kinds are not converted
    // here.
    const OperationInfo* operation(Name op, ValueKind argKind) const {
        const std::vector<OperationInfo>* overloads = overloadsOf(op);
        if (!overloads) return nullptr;
        const OperationInfo* plain = nullptr;
        for (const OperationInfo& o : *overloads) {
            if (!o.hasParam) plain = &o;
            else if (o.param == argKind) return &o;
        }
        return plain;
    }
};

// ---- registry -------------------------------------------------------------------------------

class TypeRegistry {
public:
    static TypeRegistry& instance();

    const TypeInfo* find(std::string_view name) const;
    const std::vector<const TypeInfo*>& all() const { return ordered_; }
    // Throws std::logic_error when a type is already registered under `name`.
    void requireFree(const std::string& name) const;
    // registerType calls this last, once the fields, operations and index are complete.
    void add(TypeInfo* info);

private:
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::vector<const TypeInfo*> ordered_;
};

// The counterpart of enumSlot for types. It is filled before T::reflect runs, so a non-null slot
// can still point to an unfinished TypeInfo during registration.
template <class T>
TypeInfo*& typeSlot() {
    static TypeInfo* info = nullptr;
    return info;
}

// A custom name only takes effect if this runs before the first typeOf<T>(), including one made
// indirectly by a derived type's base<T>(). After that the short type name is already in use and
// the call returns without doing anything.
template <class T> void registerType(std::string_view name = {});

// The type information of T, registering T on first use.
template <class T>
const TypeInfo* typeOf() {
    if (!typeSlot<T>()) registerType<T>();
    return typeSlot<T>();
}

std::string shortTypeName(const std::type_info& t);

// ---- access by registered names ---------------------------------------------------------------
// For code that reaches a component of another subsystem without depending on its class.

// The first live component on the object whose type is, or derives from, the type registered as
// `typeName`; null when there is none or no such type is registered.
Component* componentByTypeName(const GameObject& object, std::string_view typeName);
// A reflected field of the component; null when its type has no field of that name and kind.
void* reflectedField(Component& c, std::string_view field, FieldKind kind);
// Only the kind is compared, not the exact type. For enum, Ref, list and struct fields the caller
// must name the field's real C++ type, because the pointer is cast to it directly.
template <class T>
T* reflectedField(Component& c, std::string_view field) {
    return static_cast<T*>(reflectedField(c, field, fieldTypeOf<T>()->kind));
}
// The object a reflected reference field holds; null when the field is missing or empty.
Object* reflectedReference(Component& c, std::string_view field);

// ---- builder --------------------------------------------------------------------------------

template <class T>
constexpr std::uint32_t hookMaskOf() {
    std::uint32_t m = 0;
    if constexpr (std::is_base_of_v<Component, T>) {
// If nobody below Component overrides fn, &T::fn still has the type of a Component member and the
// bit stays clear. An override changes the class in that type, also when it is inherited: if A
// overrides update and B derives from A, &B::update is a void (A::*)() and B gets the bit too. A
// hook name must not be overloaded in T, or &T::fn would be ambiguous.
#define ENGINE_HOOK(fn, bit, ...) if constexpr (!std::is_same_v<decltype(&T::fn), __VA_ARGS__>) m |= bit;
        ENGINE_HOOK(awake, HookAwake, void (Component::*)())
        ENGINE_HOOK(onEnable, HookOnEnable, void (Component::*)())
        ENGINE_HOOK(start, HookStart, void (Component::*)())
        ENGINE_HOOK(fixedUpdate, HookFixedUpdate, void (Component::*)())
        ENGINE_HOOK(update, HookUpdate, void (Component::*)())
        ENGINE_HOOK(lateUpdate, HookLateUpdate, void (Component::*)())
        ENGINE_HOOK(onDisable, HookOnDisable, void (Component::*)())
        ENGINE_HOOK(onDestroy, HookOnDestroy, void (Component::*)())
        ENGINE_HOOK(onTriggerEnter, HookTriggerEnter, void (Component::*)(Collider&))
        ENGINE_HOOK(onTriggerStay, HookTriggerStay, void (Component::*)(Collider&))
        ENGINE_HOOK(onTriggerExit, HookTriggerExit, void (Component::*)(Collider&))
        ENGINE_HOOK(onCollisionEnter, HookCollisionEnter, void (Component::*)(const Collision&))
        ENGINE_HOOK(onAnimatorMove, HookAnimatorMove, void (Component::*)())
        ENGINE_HOOK(onAnimatorIK, HookAnimatorIK, void (Component::*)(int))
        ENGINE_HOOK(onPointerDown, HookPointerDown, void (Component::*)(PointerEventData&))
        ENGINE_HOOK(onPointerDrag, HookPointerDrag, void (Component::*)(PointerEventData&))
        ENGINE_HOOK(onPointerUp, HookPointerUp, void (Component::*)(PointerEventData&))
        ENGINE_HOOK(onPointerClick, HookPointerClick, void (Component::*)(PointerEventData&))
#undef ENGINE_HOOK
    }
    return m;
}

// What a type's static reflect(TypeBuilder<T>&) is given: it names fields and operations by the
// names content files, messages, timed calls and animation events use.
template <class T>
struct TypeBuilder {
    TypeInfo& info;

    // Inherit the fields and operations of a reflected base class.
    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo* b = typeOf<B>();
        info.base = b;
        for (const FieldInfo& f : b->fields) {
            // The base's accessor expects a B*, but callers pass a T* as void*. The wrapper
            // therefore goes back to T* first and then to B*, which adjusts the address where the
            // two differ. It keeps its own copy of the accessor.
            auto access = f.access;
            info.fields.push_back({f.name, f.type,
                                   [access](void* p) { return access(static_cast<B*>(static_cast<T*>(p))); },
                                   f.range});
        }
        for (const auto& [id, ops] : b->operations) {
            // Operations can be copied unchanged: their thunks start from a Component& and cast to
            // the base class themselves, which also holds for a T.
            for (const OperationInfo& op : ops) info.operations[id].push_back(op);
        }
        return *this;
    }

    template <class M>
    TypeBuilder& field(std::string name, M T::*member, FieldRange range = {}) {
        // A name already present, usually inherited, is redefined in place. The field keeps its
        // position in the list and no name appears twice.
        for (FieldInfo& f : info.fields) {
            if (f.name == name) {
                f.type = fieldTypeOf<M>();
                f.access = [member](void* p) -> void* { return &(static_cast<T*>(p)->*member); };
                f.range = range;
                return *this;
            }
        }
        info.fields.push_back({std::move(name), fieldTypeOf<M>(),
                               [member](void* p) -> void* { return &(static_cast<T*>(p)->*member); }, range});
        return *this;
    }

    template <class R>
    TypeBuilder& operation(std::string_view name, R (T::*method)()) {
        return add(make<R, void>(name, method));
    }
    template <class R>
    TypeBuilder& operation(std::string_view name, R (T::*method)() const) {
        return add(make<R, void>(name, method));
    }
    template <class R, class A>
    TypeBuilder& operation(std::string_view name, R (T::*method)(A)) {
        // const and reference are stripped from the parameter, so a method taking const
        // std::string& is registered under the same value kind as one taking std::string.
        return add(make<R, std::remove_cvref_t<A>>(name, method));
    }
    template <class R, class A>
    TypeBuilder& operation(std::string_view name, R (T::*method)(A) const) {
        return add(make<R, std::remove_cvref_t<A>>(name, method));
    }

private:
    // Instantiated once for each combination of result, parameter and method type, which is how
    // the plain function pointer in OperationInfo remembers them. Results other than Routine are
    // discarded.
    template <class R, class P, class M>
    static void thunk(const OperationInfo& op, Component& c, const Value& v) {
        M method;
        // memcpy restores the pointer from raw bytes without breaking aliasing rules. M must be
        // the very type that make() stored.
        std::memcpy(&method, op.method, sizeof(M));
        T& self = static_cast<T&>(c);
        if constexpr (std::is_void_v<P>) {
            // Calling a coroutine method only creates it suspended. startRoutine is what runs its
            // first step and lets it continue later.
            if constexpr (std::is_same_v<R, Routine>) self.startRoutine((self.*method)());
            else (self.*method)();
        } else {
            if constexpr (std::is_same_v<R, Routine>) self.startRoutine((self.*method)(valueAs<P>(v)));
            else (self.*method)(valueAs<P>(v));
        }
    }

    template <class R, class P, class M>
    static OperationInfo make(std::string_view name, M method) {
        // Checked here rather than on the whole builder, because plain structs and assets use
        // TypeBuilder for their fields.
        static_assert(std::is_base_of_v<Component, T>, "only components have operations");
        // The size of a member function pointer depends on the compiler and the class, so one that
        // would not fit the buffer stops the build.
        static_assert(sizeof(M) <= sizeof(OperationInfo::method));
        OperationInfo op;
        op.name = Name(name);
        op.isRoutine = std::is_same_v<R, Routine>;
        if constexpr (!std::is_void_v<P>) {
            op.hasParam = true;
            op.param = valueKindOf<P>();
        }
        op.thunk = &thunk<R, P, M>;
        std::memcpy(op.method, &method, sizeof(M));
        return op;
    }

    TypeBuilder& add(OperationInfo op) {
        auto& overloads = info.operations[op.name.id()];
        // A new definition replaces one with the same signature, normally the inherited one. If
        // the base has hit(int), adding hit(int) leaves one overload and adding hit(std::string)
        // leaves two. Parameter types that map to the same value kind count as the same signature,
        // and the later one wins.
        std::erase_if(overloads, [&](const OperationInfo& o) { return o.hasParam == op.hasParam && o.param == op.param; });
        overloads.push_back(std::move(op));
        return *this;
    }
};

template <class T>
concept HasReflect = requires(TypeBuilder<T>& b) { T::reflect(b); };

template <class T>
void registerType(std::string_view name) {
    if (typeSlot<T>()) return;
    std::string typeName = name.empty() ? shortTypeName(typeid(T)) : std::string(name);
    // Checked before anything is allocated or stored, so a name clash throws with T still
    // unregistered.
    TypeRegistry::instance().requireFree(typeName);
    auto* info = new TypeInfo;
    // Set before reflect() runs: a typeOf<T>() reached from inside it, for example through a field
    // or a base, then returns this object instead of registering T again without end.
    typeSlot<T>() = info;
    info->name = std::move(typeName);
    info->cppType = typeid(T);
    info->isComponent = std::is_base_of_v<Component, T>;
    info->isAsset = std::is_base_of_v<Asset, T>;
    info->hooks = hookMaskOf<T>();
    if constexpr (std::is_base_of_v<Object, T>) {
        info->self = [](Object* o) -> void* { return static_cast<T*>(o); };
    }
    // create stays empty for abstract types, types without a default constructor and types not
    // derived from Object. clone also needs a component with a copy constructor. Test either for
    // emptiness before calling it.
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        if constexpr (std::is_base_of_v<Object, T>) {
            info->create = [] { return std::unique_ptr<Object>(new T()); };
        }
        if constexpr (std::is_base_of_v<Component, T> && std::is_copy_constructible_v<T>) {
            info->clone = [](const Component& c) {
                return std::unique_ptr<Component>(new T(static_cast<const T&>(c)));
            };
        }
    }
    TypeBuilder<T> builder{*info};
    // A type without a reflect() that accepts TypeBuilder<T>& is still registered, but without
    // fields or operations.
    if constexpr (HasReflect<T>) T::reflect(builder);
    // Every component is a Component and every asset an Asset, whatever base it names.
    if constexpr (std::is_base_of_v<Component, T> && !std::is_same_v<T, Component>) {
        // Only the base link is set here. Unlike TypeBuilder::base, this copies no fields or
        // operations.
        if (!info->base) info->base = typeOf<Component>();
    } else if constexpr (std::is_base_of_v<Asset, T> && !std::is_same_v<T, Asset>) {
        if (!info->base) info->base = typeOf<Asset>();
    }
    // Has to follow reflect(), because the index holds pointers to the operation lists.
    info->buildOperationIndex();
    TypeRegistry::instance().add(info);
}

}  // namespace engine

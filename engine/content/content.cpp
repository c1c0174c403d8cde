/*
 * Turns JSON files under a content root into scenes, object templates and assets. Content::install
 * comes first: it reads build.json, names the layers and gives the world a scene builder. Scene
 * text is then parsed and walked object by object, with reflected type information deciding how a
 * JSON value is written into a field. Links between objects are queued during the walk and
 * resolved once the file's objects exist. Templates and assets are loaded when a reference first
 * asks for them and cached by path in Impl, so reading one file can start the reading of others.
 * Content that does not fit throws ContentError with the file and the JSON path.
 */
#include "engine/content/content.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

#include "engine/core/clone.h"
#include "engine/core/text_input.h"
#include "engine/platform/json_document.h"

namespace engine {

using Json = nlohmann::json;

namespace {

struct LoaderEntry {
    const TypeInfo* type;
    // Added to the asset path as it stands, so it has to bring its own dot.
    std::string extension;
    Content::AssetLoader loader;
};

// A function-local static exists from the first call on, so loaders can be registered during
// static initialization too. The list is shared by the Content of every world in the process.
std::vector<LoaderEntry>& loaders() {
    static std::vector<LoaderEntry> list;
    return list;
}

// Walks from the type up through its bases, so the nearest loader wins and a loader for a base
// type also serves derived types without one of their own. Null tells loadAsset to read a JSON
// asset instead. The pointer is good only until the list next grows.
const LoaderEntry* loaderFor(const TypeInfo& type) {
    for (const TypeInfo* t = &type; t; t = t->base) {
        for (const LoaderEntry& e : loaders()) {
            if (e.type == t) return &e;
        }
    }
    return nullptr;
}

std::string readFile(const std::filesystem::path& file) {
    std::string text;
    std::string why;
    if (!readFileBounded(file, kMaxTextFileBytes, text, why)) throw ContentError(file.string() + ": " + why);
    return text;
}

// Words the "found" half of the messages from expect. Integers and other numbers are told apart so
// that 2.5 given for an integer reads "expected an integer, found a number".
std::string kindOf(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "a list";
        case Json::value_t::string: return "a string";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        default: return "something else";
    }
}

// A reference to resolve once every object of the file exists.
struct PendingRef {
    // The address of the field itself, possibly inside a list, so whatever holds it must not move
    // before resolveRefs has run.
    RefBase* slot;
    const FieldType* type;
    // An object's id, optionally followed by a slash and a path to one of its descendants.
    std::string id;
    std::string component;
    // The JSON path of the reference, kept because the walk has long moved on when the reference
    // is resolved.
    std::string where;
};

}  // namespace

// Holds the caches and does the reading. It calls back into owner for templates and assets, which
// is how one file leads to another.
struct Content::Impl {
    Content& owner;
    World& world;
    // Each entry owns the whole object tree of one template, with the root first.
    std::unordered_map<std::string, std::vector<std::unique_ptr<GameObject>>> templates;
    struct LoadedAsset {
        std::unique_ptr<Asset> asset;
        const TypeInfo* type;
    };
    std::unordered_map<std::string, LoadedAsset> assets;
    // Used as a stack: a template stays on it while its file, and the templates that file uses,
    // are read.
    std::vector<std::string> loading;  // template paths being loaded, to refuse cycles

    // Per file being read.
    struct FileContext {
        std::string label;
        // Ids belong to one file. Those written in a template's own file are not visible to the
        // scenes that use it.
        std::unordered_map<std::string, GameObject*> ids;
        std::vector<PendingRef> refs;
        // Where readObject puts the objects it makes; a caller has to set it before reading
        // objects.
        std::vector<std::unique_ptr<GameObject>>* objects = nullptr;
    };

    // Being noreturn matters to callers, which go on to use pointers and optionals that are only
    // good once the check has passed.
    [[noreturn]] void fail(const FileContext& f, const std::string& where, const std::string& what) const {
        // Both may quote outside text of any length.
        throw ContentError(f.label + ": " + (where.empty() ? "/" : excerpt(where, 300)) + ": " + excerpt(what, 600));
    }

    // The last argument completes "expected ...". The found half names the kind of value and not
    // its size, so two numbers given for a Vector3 read "expected [x, y, z], found a list".
    void expect(const FileContext& f, const std::string& where, const Json& j, bool ok, const char* wanted) const {
        if (!ok) fail(f, where, std::string("expected ") + wanted + ", found " + kindOf(j));
    }

    // Whole numbers are accepted too, so content can write 1 for 1.0.
    float number(const FileContext& f, const std::string& where, const Json& j) const {
        expect(f, where, j, j.is_number(), "a number");
        const std::optional<float> v = jsonFloat(j);
        if (!v) fail(f, where, "number is too large for a float");
        return *v;
    }

    // Goes by how the number is written: 3 passes, but 3.0 is a floating-point value in JSON and
    // is refused.
    int integer(const FileContext& f, const std::string& where, const Json& j) const {
        expect(f, where, j, j.is_number_integer(), "an integer");
        const std::optional<int> v = jsonInt(j);
        if (!v) fail(f, where, "integer out of range");
        return *v;
    }

    int layer(const FileContext& f, const std::string& where, const Json& j) const {
        const int v = integer(f, where, j);
        if (v < 0 || v > 31) fail(f, where, "expected a layer index 0-31");
        return v;
    }

    // Stream formatting drops trailing zeros, so a limit of 0.5 is shown as 0.5 where
    // std::to_string would give 0.500000.
    static std::string shortNumber(double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }

    // Looks at the value after it has been stored, since by then it has its final type. Only plain
    // float and int fields are checked; a range on another kind of field has no effect here. For a
    // field declared {0, 1}, 1.5 fails with "expected a value from 0 to 1".
    void checkRange(const FileContext& f, const std::string& where, const FieldInfo& field, void* p) const {
        double v = 0;
        if (field.type->kind == FieldKind::Float) {
            v = *static_cast<float*>(p);
        } else if (field.type->kind == FieldKind::Int) {
            v = *static_cast<int*>(p);
        } else {
            return;
        }
        // Written as a test for being inside, so a NaN, which compares false both ways, would be
        // refused as well.
        if (v >= field.range.min && v <= field.range.max) return;
        if (std::isinf(field.range.max)) fail(f, where, "expected a value of at least " + shortNumber(field.range.min));
        fail(f, where, "expected a value from " + shortNumber(field.range.min) + " to " + shortNumber(field.range.max));
    }

    // Reads a list of lo to hi numbers, both ends included. The index is added to the path, so a
    // bad second number in /a is reported at /a/1.
    std::vector<float> numbers(const FileContext& f, const std::string& where, const Json& j, std::size_t lo,
                               std::size_t hi, const char* wanted) const {
        expect(f, where, j, j.is_array() && j.size() >= lo && j.size() <= hi, wanted);
        std::vector<float> out;
        for (std::size_t i = 0; i < j.size(); ++i) out.push_back(number(f, where + "/" + std::to_string(i), j[i]));
        return out;
    }

    // Writes one JSON value to p, which must point to a live object of the type that ft describes,
    // because the casts below check nothing. Lists and structs recurse with a longer path.
    // References to objects of the same file are not stored here but queued in f.refs, so the
    // target is complete only after resolveRefs.
    void readValue(FileContext& f, const std::string& where, const FieldType* ft, void* p, const Json& j) {
        switch (ft->kind) {
            case FieldKind::Bool:
                expect(f, where, j, j.is_boolean(), "a boolean");
                *static_cast<bool*>(p) = j.get<bool>();
                break;
            case FieldKind::Int: *static_cast<int*>(p) = integer(f, where, j); break;
            case FieldKind::Float: *static_cast<float*>(p) = number(f, where, j); break;
            case FieldKind::String:
                expect(f, where, j, j.is_string(), "a string");
                *static_cast<std::string*>(p) = j.get<std::string>();
                break;
            // Members are given by name, never by number. The value is written through an int
            // pointer, so a reflected enumeration must be stored as an int.
            case FieldKind::Enum: {
                const EnumInfo* info = ft->enumInfo();
                if (!info) fail(f, where, "enumeration is not registered");
                expect(f, where, j, j.is_string(), "an enumeration member name");
                int v = 0;
                if (!info->valueOf(j.get<std::string>(), v))
                    fail(f, where, "\"" + j.get<std::string>() + "\" is not a member of " + info->name);
                *static_cast<int*>(p) = v;
                break;
            }
            case FieldKind::Vector2: {
                auto n = numbers(f, where, j, 2, 2, "[x, y]");
                *static_cast<Vector2*>(p) = {n[0], n[1]};
                break;
            }
            case FieldKind::Vector3: {
                auto n = numbers(f, where, j, 3, 3, "[x, y, z]");
                *static_cast<Vector3*>(p) = {n[0], n[1], n[2]};
                break;
            }
            case FieldKind::Vector4: {
                auto n = numbers(f, where, j, 4, 4, "[x, y, z, w]");
                *static_cast<Vector4*>(p) = {n[0], n[1], n[2], n[3]};
                break;
            }
            // The count decides the meaning: three numbers are angles, four are the quaternion
            // itself. The four are normalized, so [0, 0, 0, 2] becomes [0, 0, 0, 1] and a rounded
            // quaternion from a file does not scale what it turns.
            case FieldKind::Quaternion: {
                auto n = numbers(f, where, j, 3, 4, "Euler degrees [x, y, z] or [x, y, z, w]");
                *static_cast<Quaternion*>(p) =
                    n.size() == 3 ? Quaternion::euler(n[0], n[1], n[2]) : Quaternion{n[0], n[1], n[2], n[3]}.normalized();
                break;
            }
            // Without a fourth number the color is opaque.
            case FieldKind::Color: {
                auto n = numbers(f, where, j, 3, 4, "[r, g, b] or [r, g, b, a]");
                *static_cast<Color*>(p) = {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
                break;
            }
            case FieldKind::Rect: {
                auto n = numbers(f, where, j, 4, 4, "[x, y, width, height]");
                *static_cast<Rect*>(p) = {n[0], n[1], n[2], n[3]};
                break;
            }
            case FieldKind::Curve: readCurve(f, where, *static_cast<AnimationCurve*>(p), j); break;
            case FieldKind::Ref: readRef(f, where, ft, *static_cast<RefBase*>(p), j); break;
            case FieldKind::List: {
                expect(f, where, j, j.is_array(), "a list");
                // The list gets its full size before an element is read. An element may be or hold
                // a reference whose address is queued, and growing the list later would leave that
                // address dangling.
                ft->listResize(p, j.size());
                for (std::size_t i = 0; i < j.size(); ++i)
                    readValue(f, where + "/" + std::to_string(i), ft->element, ft->listAt(p, i), j[i]);
                break;
            }
            // A struct is read field by field in place, so members the file leaves out keep their
            // values and nested ranges are checked too.
            case FieldKind::Struct: readFields(f, where, *ft->structType(), p, j); break;
        }
    }

    // Names must match exactly, including case. On an unknown name ok is false and the returned
    // Clamp means nothing.
    static WrapMode wrapMode(const std::string& s, bool& ok) {
        ok = true;
        if (s == "Clamp") return WrapMode::Clamp;
        if (s == "Once") return WrapMode::Once;
        if (s == "Loop") return WrapMode::Loop;
        if (s == "PingPong") return WrapMode::PingPong;
        if (s == "ClampForever") return WrapMode::ClampForever;
        ok = false;
        return WrapMode::Clamp;
    }

    // Takes either a bare list of keys or an object with "keys" and optional "preWrap" and
    // "postWrap". The curve is emptied first, so one given for a template instance replaces the
    // template's curve and does not add keys to it.
    void readCurve(FileContext& f, const std::string& where, AnimationCurve& c, const Json& j) {
        const Json* keys = &j;
        c = AnimationCurve();
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                const std::string& k = it.key();
                if (k == "keys") continue;
                if (k != "preWrap" && k != "postWrap") fail(f, where + "/" + k, "unknown curve member");
                expect(f, where + "/" + k, *it, it->is_string(), "a wrap mode name");
                bool ok = false;
                const WrapMode m = wrapMode(it->get<std::string>(), ok);
                if (!ok) fail(f, where + "/" + k, "unknown wrap mode \"" + it->get<std::string>() + "\"");
                (k == "preWrap" ? c.preWrapMode : c.postWrapMode) = m;
            }
            // Has to come before the lookup below, because indexing a const JSON object with a key
            // it does not have is undefined.
            if (!j.contains("keys")) fail(f, where, "a curve needs \"keys\"");
            keys = &j["keys"];
        }
        expect(f, where, *keys, keys->is_array(), "a list of keys [time, value, inTangent, outTangent]");
        for (std::size_t i = 0; i < keys->size(); ++i) {
            auto n = numbers(f, where + "/keys/" + std::to_string(i), (*keys)[i], 2, 4,
                             "[time, value] or [time, value, inTangent, outTangent]");
            // [0, 1] makes a key of value 1 at time 0. Tangents that are not given keep the
            // defaults of Keyframe.
            Keyframe k{n[0], n[1]};
            if (n.size() > 2) k.inTangent = n[2];
            if (n.size() > 3) k.outTangent = n[3];
            c.addKey(k);
        }
    }

    // Null clears the slot, which lets a template instance drop a reference its template has. A
    // "ref" is queued because its object may come later in the file, while templates and assets
    // are loaded and stored at once. If more than one is given, "ref" goes before "template" and
    // "template" before "asset".
    void readRef(FileContext& f, const std::string& where, const FieldType* ft, RefBase& slot, const Json& j) {
        if (j.is_null()) {
            slot.reset();
            return;
        }
        expect(f, where, j, j.is_object() && j.size() >= 1, "null or {\"ref\"|\"template\"|\"asset\": ...}");
        std::string component;
        if (j.contains("component")) {
            expect(f, where + "/component", j["component"], j["component"].is_string(), "a component type name");
            component = j["component"].get<std::string>();
        }
        // Refuses unknown members before anything is stored, so a misspelled "component" is an
        // error and not a silently different target.
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() != "ref" && it.key() != "template" && it.key() != "asset" && it.key() != "component")
                fail(f, where + "/" + it.key(), "unknown reference member");
        }
        if (j.contains("ref")) {
            expect(f, where + "/ref", j["ref"], j["ref"].is_string(), "an object id");
            f.refs.push_back({&slot, ft, j["ref"].get<std::string>(), component, where});
        } else if (j.contains("template")) {
            expect(f, where + "/template", j["template"], j["template"].is_string(), "a template path");
            GameObject* root;
            try {
                root = &owner.loadTemplate(j["template"].get<std::string>());
            } catch (const ContentError& e) {
                // Puts this file's label and path in front of the inner message, so it shows which
                // reference led to the failing file.
                fail(f, where, e.what());
            }
            // The slot gets the cached template itself and not a copy, so every field that names
            // this template shares one object.
            assign(f, where, ft, slot, *root, component);
        } else if (j.contains("asset")) {
            expect(f, where + "/asset", j["asset"], j["asset"].is_string(), "an asset path");
            const TypeInfo* t = ft->refType();
            if (!t || !t->isAsset) fail(f, where, "this field does not take an asset");
            Asset* a;
            try {
                a = &owner.loadAsset(j["asset"].get<std::string>(), *t);
            } catch (const ContentError& e) {
                fail(f, where, e.what());
            }
            if (!ft->accepts(a)) fail(f, where, "asset is not a " + t->name);
            slot.reset(a);
        } else {
            fail(f, where, "a reference needs \"ref\", \"template\" or \"asset\"");
        }
    }

    // Stores an object, or one of its components, in a reference of the field's type.
    void assign(const FileContext& f, const std::string& where, const FieldType* ft, RefBase& slot, GameObject& g,
                const std::string& component) {
        // Null when the field takes a game object; otherwise the component type to look for on the
        // object. A "component" given in the file replaces it, which picks a more exact type for a
        // field of a base type.
        const TypeInfo* want = ft->refType();
        if (!component.empty()) {
            const TypeInfo* t = TypeRegistry::instance().find(component);
            if (!t) fail(f, where, "unknown component type \"" + component + "\"");
            want = t;
        }
        Object* target = &g;
        if (want) {
            if (!want->isComponent) fail(f, where, "this field does not take an object");
            target = g.getComponent(*want);
            if (!target) fail(f, where, "'" + g.name() + "' has no " + want->name);
        }
        // The final word on the type: a "component" that exists on the object but is of no use to
        // the field is refused here.
        if (!ft->accepts(target)) fail(f, where, "'" + g.name() + "' does not fit this reference");
        slot.reset(target);
    }

    // Writes only the fields the file names; the others keep the type's defaults or, on a template
    // instance, the template's values. The target must be the address that the type's accessors
    // expect, as readComponent gets from type->self.
    void readFields(FileContext& f, const std::string& where, const TypeInfo& type, void* target, const Json& j) {
        expect(f, where, j, j.is_object(), "an object of fields");
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* field = type.field(it.key());
            const std::string at = where + "/" + it.key();
            if (!field) fail(f, at, type.name + " has no field \"" + it.key() + "\"");
            void* p = field->access(target);
            readValue(f, at, field->type, p, *it);
            checkRange(f, at, *field, p);
        }
    }

    // Values are local to the parent, and members not given stay as they are, so an instance can
    // move without losing its template's rotation. Going through readValue gives rotation the same
    // two forms as in a field.
    void readTransform(FileContext& f, const std::string& where, Transform& t, const Json& j) {
        expect(f, where, j, j.is_object(), "an object with position, rotation, scale");
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string at = where + "/" + it.key();
            if (it.key() == "position") {
                Vector3 v;
                readValue(f, at, fieldTypeOf<Vector3>(), &v, *it);
                t.setLocalPosition(v);
            } else if (it.key() == "rotation") {
                Quaternion q;
                readValue(f, at, fieldTypeOf<Quaternion>(), &q, *it);
                t.setLocalRotation(q);
            } else if (it.key() == "scale") {
                Vector3 v;
                readValue(f, at, fieldTypeOf<Vector3>(), &v, *it);
                t.setLocalScale(v);
            } else {
                fail(f, at, "unknown transform member");
            }
        }
    }

    // Adds a component, or with fromTemplate set changes the one already there. Fields are read in
    // place on the live component.
    void readComponent(FileContext& f, const std::string& where, GameObject& g, const Json& j, bool fromTemplate) {
        expect(f, where, j, j.is_object(), "a component {\"type\": ..., \"fields\": {...}}");
        if (!j.contains("type") || !j["type"].is_string()) fail(f, where, "a component needs a \"type\" name");
        const std::string typeName = j["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::instance().find(typeName);
        if (!type || !type->isComponent) fail(f, where + "/type", "unknown component type \"" + typeName + "\"");
        Component* c = nullptr;
        // The object already has its transform, and its values are read by readTransform under
        // their own member names.
        if (typeName == "Transform") {
            fail(f, where, "the transform is given by the object's \"transform\" member");
        }
        // On a template instance, a listed component of a type the template has is overridden.
        if (fromTemplate) {
            // Compares exact types and takes the first match, so a derived component does not
            // count. As a component added here is found the next time, a type listed twice on an
            // instance changes one component twice. On a plain object, each listing adds another.
            for (const auto& existing : g.components()) {
                if (&existing->type() == type) {
                    c = existing.get();
                    break;
                }
            }
        }
        if (!c) {
            if (!type->create) fail(f, where, typeName + " cannot be created from content");
            c = g.addComponent(*type);
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string at = where + "/" + it.key();
            if (it.key() == "type") continue;
            if (it.key() == "enabled") {
                expect(f, at, *it, it->is_boolean(), "a boolean");
                c->setEnabled(it->get<bool>());
            } else if (it.key() == "fields") {
                readFields(f, at, *type, type->self(c), *it);
            } else {
                fail(f, at, "unknown component member");
            }
        }
    }

    // A child entry {"amend": "Path/To/Child", "components": [...], "children": [...]} of a template
    // instance changes an object the template already has instead of adding one.
    void amendObject(FileContext& f, const std::string& where, const Json& j, GameObject* parent) {
        expect(f, where + "/amend", j["amend"], j["amend"].is_string(), "a path to a child of the template");
        // The path starts at the enclosing object. An entry at the top of a scene or template has
        // no parent, so an amendment there fails here.
        Transform* found = parent ? parent->transform().find(j["amend"].get<std::string>()) : nullptr;
        if (!found) fail(f, where + "/amend", "no child at \"" + j["amend"].get<std::string>() + "\" to amend");
        GameObject& g = found->gameObject();
        // Name, transform and the like cannot be amended; such members are refused and not
        // ignored.
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() != "amend" && it.key() != "components" && it.key() != "children")
                fail(f, where + "/" + it.key(), "unknown member of an amendment");
        }
        if (j.contains("components")) {
            const Json& list = j["components"];
            expect(f, where + "/components", list, list.is_array(), "a list of components");
            // Passing true makes a listed type the object already has an override, as on the root
            // of a template instance.
            for (std::size_t i = 0; i < list.size(); ++i)
                readComponent(f, where + "/components/" + std::to_string(i), g, list[i], true);
        }
        if (j.contains("children")) {
            const Json& list = j["children"];
            expect(f, where + "/children", list, list.is_array(), "a list of objects");
            // The amended object becomes the parent, so paths nest: "Barrel" inside an amendment
            // of "Turret" means Turret/Barrel, and a plain entry adds a new child to Turret.
            for (std::size_t i = 0; i < list.size(); ++i) readObject(f, where + "/children/" + std::to_string(i), list[i], &g);
        }
    }

    // Makes one object with its children and returns it, or returns null when the entry amends an
    // existing one. Objects go into f.objects with a parent ahead of its children, which is why
    // loadTemplate can take the first as the root.
    GameObject* readObject(FileContext& f, const std::string& where, const Json& j, GameObject* parent) {
        expect(f, where, j, j.is_object(), "an object");
        if (j.contains("amend")) {
            amendObject(f, where, j, parent);
            return nullptr;
        }
        GameObject* g = nullptr;
        const bool fromTemplate = j.contains("template");
        if (fromTemplate) {
            expect(f, where + "/template", j["template"], j["template"].is_string(), "a template path");
            GameObject* tpl;
            try {
                tpl = &owner.loadTemplate(j["template"].get<std::string>());
            } catch (const ContentError& e) {
                fail(f, where + "/template", e.what());
            }
            // The cached template stays unchanged and the instance is a full copy, root first. The
            // copies bring no ids with them, so other objects reach inside an instance with
            // "id/Path/To/Child".
            auto copies = cloneObjectTree(*tpl, world.log());
            g = copies.front().get();
            for (auto& c : copies) f.objects->push_back(std::move(c));
        } else {
            f.objects->push_back(std::make_unique<GameObject>("GameObject"));
            g = f.objects->back().get();
        }
        if (parent) g->transform().setParent(&parent->transform(), false);
        // Lists "template", "components" and "children" as well, which pass the check in the loop
        // but are handled outside it.
        static const char* known[] = {"id", "template", "name", "tag", "layer", "active", "static", "hideFlags",
                                      "transform", "components", "children"};
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string at = where + "/" + it.key();
            const std::string& k = it.key();
            if (std::find(std::begin(known), std::end(known), k) == std::end(known))
                fail(f, at, "unknown object member");
            if (k == "id") {
                expect(f, at, *it, it->is_string(), "a string");
                // emplace does not overwrite, so a second use of an id in one file is caught and
                // not quietly redirected.
                if (!f.ids.emplace(it->get<std::string>(), g).second) fail(f, at, "duplicate id \"" + it->get<std::string>() + "\"");
            } else if (k == "name") {
                expect(f, at, *it, it->is_string(), "a string");
                g->setName(it->get<std::string>());
            } else if (k == "tag") {
                expect(f, at, *it, it->is_string(), "a string");
                g->setTag(it->get<std::string>());
            } else if (k == "layer") {
                // A name works only if it is already known to the world, normally from "layers" in
                // build.json; a number needs no name.
                if (it->is_string()) {
                    const int idx = world.layerIndex(it->get<std::string>());
                    if (idx < 0) fail(f, at, "unknown layer \"" + it->get<std::string>() + "\"");
                    g->setLayer(idx);
                } else {
                    g->setLayer(layer(f, at, *it));
                }
            } else if (k == "active") {
                expect(f, at, *it, it->is_boolean(), "a boolean");
                g->setActive(it->get<bool>());
            } else if (k == "static") {
                expect(f, at, *it, it->is_boolean(), "a boolean");
                g->setStatic(it->get<bool>());
            } else if (k == "hideFlags") {
                g->setHideFlags(integer(f, at, *it));
            } else if (k == "transform") {
                readTransform(f, at, g->transform(), *it);
            }
        }
        // Read after the loop, so the object has its name, layer and transform before its
        // components are made, whatever the order of members in the file.
        if (j.contains("components")) {
            const Json& list = j["components"];
            expect(f, where + "/components", list, list.is_array(), "a list of components");
            for (std::size_t i = 0; i < list.size(); ++i)
                readComponent(f, where + "/components/" + std::to_string(i), *g, list[i], fromTemplate);
        }
        if (j.contains("children")) {
            const Json& list = j["children"];
            expect(f, where + "/children", list, list.is_array(), "a list of objects");
            // The result is not needed: a new child is already attached to g and owned by
            // f.objects.
            for (std::size_t i = 0; i < list.size(); ++i) readObject(f, where + "/children/" + std::to_string(i), list[i], g);
        }
        return g;
    }

    // Runs after the whole file has been read, so references can point forward or in circles. For
    // "tank/Turret/Barrel", the part before the first slash, "tank", is looked up as an id and
    // "Turret/Barrel" is followed from that object. Without a slash the whole text is the id. An
    // id that itself contains a slash can therefore not be referred to.
    void resolveRefs(FileContext& f) {
        for (PendingRef& r : f.refs) {
            const std::size_t slash = r.id.find('/');
            auto it = f.ids.find(r.id.substr(0, slash));
            if (it == f.ids.end()) fail(f, r.where, "no object with id \"" + r.id.substr(0, slash) + "\"");
            GameObject* g = it->second;
            if (slash != std::string::npos) {
                Transform* t = g->transform().find(r.id.substr(slash + 1));
                if (!t) fail(f, r.where, "'" + g->name() + "' has no child at \"" + r.id.substr(slash + 1) + "\"");
                g = &t->gameObject();
            }
            assign(f, r.where, r.type, *r.slot, *g, r.component);
        }
        f.refs.clear();
    }

    // Turns JsonError into ContentError, the type that the catch blocks around nested loads
    // handle.
    Json parse(const std::string& label, std::string_view text) const {
        try {
            return parseJsonDocument(text);
        } catch (const JsonError& e) {
            throw ContentError(label + ": " + e.what());
        }
    }
};

Content::Content(World& world) : WorldService(world), impl_(std::make_unique<Impl>(Impl{*this, world, {}, {}, {}})) {}

// Defined here because the unique_ptr needs the complete Impl to destroy it.
Content::~Content() = default;

// Types are matched by address. Registering a type again replaces its extension and loader, so the
// list holds one entry per type.
void Content::registerLoader(const TypeInfo& type, std::string extension, AssetLoader loader) {
    for (LoaderEntry& e : loaders()) {
        if (e.type == &type) {
            e.extension = std::move(extension);
            e.loader = std::move(loader);
            return;
        }
    }
    loaders().push_back({&type, std::move(extension), std::move(loader)});
}

void Content::install(std::filesystem::path root) {
    // Set before anything is read, as scene, template and asset paths are all joined to it.
    root_ = std::move(root);
    const std::filesystem::path file = root_ / "build.json";
    const Json j = impl_->parse(file.string(), readFile(file));
    // No object list is set, since build.json makes no objects and the context serves only for
    // messages.
    Impl::FileContext f{file.string()};
    impl_->expect(f, "", j, j.is_object(), "an object");
    std::vector<SceneEntry> entries;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string at = "/" + it.key();
        if (it.key() == "scenes") {
            impl_->expect(f, at, *it, it->is_array(), "a list of {\"name\", \"path\"}");
            for (std::size_t i = 0; i < it->size(); ++i) {
                const Json& s = (*it)[i];
                const std::string si = at + "/" + std::to_string(i);
                impl_->expect(f, si, s, s.is_object() && s.contains("name") && s["name"].is_string() &&
                                             s.contains("path") && s["path"].is_string(),
                              "{\"name\": ..., \"path\": ...}");
                entries.push_back({s["name"].get<std::string>(), s["path"].get<std::string>()});
            }
        } else if (it.key() == "layers") {
            impl_->expect(f, at, *it, it->is_object(), "an object of layer names to indices");
            for (auto l = it->begin(); l != it->end(); ++l) {
                world().setLayerName(impl_->layer(f, at + "/" + l.key(), *l), l.key());
            }
        } else if (it.key() == "ignoredLayerCollisions") {
            // Only the outer shape is checked here; the pairs are applied below.
            impl_->expect(f, at, *it, it->is_array(), "a list of [layer, layer] pairs");
        } else {
            impl_->fail(f, at, "unknown member");
        }
    }
    // After the loop: the pairs name layers that "layers" declares.
    if (const auto pairs = j.find("ignoredLayerCollisions"); pairs != j.end()) {
        for (std::size_t i = 0; i < pairs->size(); ++i) {
            const Json& pair = (*pairs)[i];
            const std::string at = "/ignoredLayerCollisions/" + std::to_string(i);
            impl_->expect(f, at, pair, pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string(),
                          "a pair of layer names");
            int index[2];
            for (std::size_t k = 0; k < 2; ++k) {
                const std::string name = pair[k].get<std::string>();
                // Gives a negative index for a name nobody declared, which must not reach the
                // collision table.
                index[k] = world().layerIndex(name);
                if (index[k] < 0) impl_->fail(f, at + "/" + std::to_string(k), "unknown layer \"" + name + "\"");
            }
            world().setLayersCollide(index[0], index[1], false);
        }
    }
    // The scenes are handed over only once the whole file has been accepted.
    world().setBuildList(std::move(entries));
    // The lambda keeps a pointer to this Content, which must therefore outlive the world's use of
    // the builder.
    world().setSceneBuilder([this](World&, const SceneEntry& e) { return buildScene(e); });
}

SceneContent Content::buildScene(const SceneEntry& entry) {
    // A scene path carries its own extension, unlike template and asset paths, which get one
    // added.
    const std::filesystem::path file = root_ / entry.path;
    SceneContent c = buildSceneFromText(file.string(), readFile(file));
    c.name = entry.name;  // the build list names the scene it loads
    return c;
}

// Builds a scene from text already in memory; the label serves only for error messages. The result
// owns the objects in out.objects, while out.roots points at the top-level ones among them. Those
// pointers survive moving the result, because the objects themselves stay on the heap.
SceneContent Content::buildSceneFromText(std::string_view label, std::string_view text) {
    const std::string l(label);
    const Json j = impl_->parse(l, text);
    SceneContent out;
    Impl::FileContext f{l};
    f.objects = &out.objects;
    impl_->expect(f, "", j, j.is_object(), "a scene {\"name\": ..., \"objects\": [...]}");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "name" && it.key() != "objects") impl_->fail(f, "/" + it.key(), "unknown scene member");
    }
    if (j.contains("name")) {
        impl_->expect(f, "/name", j["name"], j["name"].is_string(), "a string");
        out.name = j["name"].get<std::string>();
    }
    if (j.contains("objects")) {
        const Json& list = j["objects"];
        impl_->expect(f, "/objects", list, list.is_array(), "a list of objects");
        // No null ends up among the roots: readObject returns null only for an amendment, and one
        // without a parent throws.
        for (std::size_t i = 0; i < list.size(); ++i)
            out.roots.push_back(impl_->readObject(f, "/objects/" + std::to_string(i), list[i], nullptr));
    }
    impl_->resolveRefs(f);
    return out;
}

void Content::readFieldsFromText(const TypeInfo& type, void* target, std::string_view label, std::string_view text) {
    const std::string l(label);
    const Json j = impl_->parse(l, text);
    std::vector<std::unique_ptr<GameObject>> none;
    Impl::FileContext f{l};
    f.objects = &none;
    impl_->readFields(f, "", type, target, j);
    // There are no objects a "ref" could name here. References to templates and assets are still
    // allowed, as they never enter f.refs.
    if (!f.refs.empty()) impl_->fail(f, f.refs.front().where, "object references are not allowed here");
}

// Returns the shared root of a template, reading its file on first use: "units/tank" comes from
// templates/units/tank.json under the root. Callers that want an object in a scene must clone it,
// as readObject does. The cache owns the tree, so the reference lasts as long as this Content.
GameObject& Content::loadTemplate(std::string_view path) {
    const std::string key(path);
    auto found = impl_->templates.find(key);
    if (found != impl_->templates.end()) return *found->second.front();
    // If A uses B and B uses A, the second request for A finds [A, B] being loaded and throws. A
    // is not cached until it is finished, so without this test the two would load each other
    // without end.
    if (std::find(impl_->loading.begin(), impl_->loading.end(), key) != impl_->loading.end())
        throw ContentError("template " + key + " contains itself");
    const std::filesystem::path file = root_ / "templates" / (key + ".json");
    impl_->loading.push_back(key);
    // Takes the path off again on a throw too. An entry left behind would make the next attempt at
    // this template look like a cycle. Nested loads finish first, so the last entry is this one's.
    struct Pop {
        std::vector<std::string>& v;
        ~Pop() { v.pop_back(); }
    } pop{impl_->loading};
    const Json j = impl_->parse(file.string(), readFile(file));
    std::vector<std::unique_ptr<GameObject>> objects;
    Impl::FileContext f{file.string()};
    f.objects = &objects;
    impl_->readObject(f, "", j, nullptr);
    impl_->resolveRefs(f);
    // Reached only when the file was read and its references resolved, so a failed load leaves
    // nothing in the cache.
    auto& slot = impl_->templates[key];
    slot = std::move(objects);
    return *slot.front();
}

// Assets are cached by path alone, so one path stands for one shared asset whatever type is asked
// for. With a loader for the type, the file is the path plus the loader's extension; otherwise it
// is a JSON file that names its own type.
Asset& Content::loadAsset(std::string_view path, const TypeInfo& type) {
    const std::string key(path);
    auto found = impl_->assets.find(key);
    if (found != impl_->assets.end()) {
        const TypeInfo* actual = found->second.type;
        // A cached asset of a derived type satisfies a request for its base; an unrelated type is
        // an error and does not cause a second load.
        if (!actual->isA(type)) throw ContentError("asset " + key + " is a " + actual->name + ", not a " + type.name);
        return *found->second.asset;
    }
    std::unique_ptr<Asset> made;
    // A loader does not report a type, so its asset is recorded under the one asked for. The JSON
    // branch replaces this with the type the file names.
    const TypeInfo* madeType = &type;
    if (const LoaderEntry* e = loaderFor(type)) {
        made = e->loader(*this, root_ / (key + e->extension), key);
        if (!made) throw ContentError("asset " + key + " could not be loaded");
    } else {
        const std::filesystem::path file = root_ / (key + ".json");
        const Json j = impl_->parse(file.string(), readFile(file));
        Impl::FileContext f{file.string()};
        impl_->expect(f, "", j, j.is_object() && j.contains("type") && j["type"].is_string(),
                      "an asset {\"type\": ..., \"fields\": {...}}");
        const std::string typeName = j["type"].get<std::string>();
        const TypeInfo* t = TypeRegistry::instance().find(typeName);
        if (!t || !t->isAsset || !t->create) impl_->fail(f, "/type", "unknown asset type \"" + typeName + "\"");
        // The file may name a type derived from the requested one, but not one outside it.
        if (!t->isA(type)) impl_->fail(f, "/type", "a " + typeName + " is not a " + type.name);
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() != "type" && it.key() != "fields") impl_->fail(f, "/" + it.key(), "unknown asset member");
        }
        std::unique_ptr<Object> obj = t->create();
        // The cast relies on the isAsset test above. Ownership passes from obj to made without a
        // gap in which the asset could leak.
        made.reset(static_cast<Asset*>(obj.release()));
        madeType = t;
        std::vector<std::unique_ptr<GameObject>> none;
        f.objects = &none;
        if (j.contains("fields")) impl_->readFields(f, "/fields", *t, t->self(made.get()), j["fields"]);
        // An asset is shared and belongs to no scene, so a "ref" has nothing to point to. Other
        // assets and templates may be named.
        if (!f.refs.empty()) impl_->fail(f, f.refs.front().where, "assets cannot refer to scene objects");
    }
    made->setPath(key);
    // Taken before made is moved into the cache; the asset itself does not move, so the reference
    // stays good.
    Asset& a = *made;
    impl_->assets[key] = {std::move(made), madeType};
    return a;
}

std::filesystem::path defaultContentRoot() {
    // A variable that is set but empty counts as not set, and the content folder of the source
    // tree, fixed at build time, is used.
    if (const char* env = std::getenv("OUTPOST_CONTENT"); env && *env) return env;
    return OUTPOST_SOURCE_DIR "/content";
}

// Makes content ready for a world in one call; scenes can be built from the build list afterwards.
Content& installContent(World& world, const std::filesystem::path& root) {
    Content& c = world.service<Content>();
    c.install(root);
    return c;
}

}  // namespace engine

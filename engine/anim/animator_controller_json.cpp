/*
 * Turns controller JSON into an AnimatorController and registers the loader that does so for .json
 * files. Reading is one pass down the document: parameters first, then each layer with its states,
 * then the transitions, because names are replaced by indices as they are met and can only resolve
 * to what is already stored. The helpers pass a JSON path along, extended at each level, so that a
 * failure can name its exact place. A failure throws ContentError, and the half-built controller
 * is destroyed with the unique_ptr that holds it.
 */
#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "engine/anim/animator_controller.h"
#include "engine/content/content.h"
#include "engine/core/reflect.h"
#include "engine/core/text_input.h"
#include "engine/render/mesh.h"
#include "engine/platform/json_document.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Worded to follow "found" in the messages built by expect(). The default branch serves signed,
// unsigned and floating-point values, which nlohmann keeps as separate types.
const char* kindOf(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "a number";
    }
}

// Reads one controller file strictly: every member is known, every name resolves, and an error
// names the file and the JSON place.
class ControllerReader {
public:
    // Keeps references to both arguments, so the reader must not outlive them;
    // readAnimatorController uses it as a temporary within one expression.
    ControllerReader(Content& content, const std::string& label) : content_(content), label_(label) {}

    std::unique_ptr<AnimatorController> read(std::string_view text) {
        Json root;
        try {
            root = parseJsonDocument(text);
        } catch (const JsonError& e) {
            // Rethrown as ContentError so that callers have one exception type to handle for bad
            // syntax and bad content alike.
            throw ContentError(label_ + ": " + e.what());
        }
        auto controller = std::make_unique<AnimatorController>();
        // Non-owning alias that lets the helpers search what has been read so far, while the local
        // unique_ptr keeps ownership.
        c_ = controller.get();
        members(root, "", {"parameters", "layers"});
        // Parameters are optional but must be read before the layers: conditions, speed parameters
        // and root motion look their names up in c_->parameters.
        if (const Json* params = optional(root, "parameters")) {
            list(*params, "/parameters");
            for (std::size_t i = 0; i < params->size(); ++i) readParameter((*params)[i], "/parameters/" + std::to_string(i));
        }
        const Json* layers = optional(root, "layers");
        // One check covers a missing member, a wrong type and an empty list, so a finished
        // controller has at least one layer.
        if (!layers || !layers->is_array() || layers->empty()) fail("/layers", "expected a list of at least one layer");
        for (std::size_t i = 0; i < layers->size(); ++i) readLayer((*layers)[i], "/layers/" + std::to_string(i));
        return controller;
    }

private:
    // Being noreturn, it lets callers use a looked-up pointer or index right after the check
    // without another branch. An empty path stands for the document root and is printed as "/".
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw ContentError(label_ + ": " + (where.empty() ? "/" : excerpt(where, 300)) + ": " + excerpt(what, 600));
    }

    void expect(const Json& j, const std::string& where, bool ok, const char* wanted) const {
        if (!ok) fail(where, std::string("expected ") + wanted + ", found " + kindOf(j));
    }

    // Runs before the members of an object are looked up, so a value of the wrong type is reported
    // as such and a misspelt optional member is an error instead of being silently ignored.
    void members(const Json& j, const std::string& where, std::initializer_list<const char*> allowed) const {
        expect(j, where, j.is_object(), "an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; })) {
                fail(where + "/" + it.key(), "unknown member");
            }
        }
    }

    // The pointer leads into the parsed tree and is valid only while the root lives. A member
    // written as null counts as present, so it goes on to fail the type check of whoever reads it,
    // instead of selecting the default.
    static const Json* optional(const Json& j, const char* key) {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }

    const Json& required(const Json& j, const std::string& where, const char* key) const {
        const Json* m = optional(j, key);
        if (!m) fail(where + "/" + key, "missing");
        return *m;
    }

    void list(const Json& j, const std::string& where) const { expect(j, where, j.is_array(), "a list"); }

    std::string text(const Json& j, const std::string& where) const {
        // The && order matters: get_ref throws nlohmann's own type error on a value that is not a
        // string, so the type is tested first.
        expect(j, where, j.is_string() && !j.get_ref<const std::string&>().empty(), "a non-empty string");
        return j.get<std::string>();
    }

    float number(const Json& j, const std::string& where) const {
        expect(j, where, j.is_number(), "a number");
        // jsonFloat gives no value when the number does not fit, which becomes an error here
        // rather than an infinity in the controller.
        const std::optional<float> v = jsonFloat(j);
        if (!v) fail(where, "number is too large for a float");
        return *v;
    }

    int integer(const Json& j, const std::string& where) const {
        // A value held as floating point is refused even when it is whole; nothing is rounded.
        expect(j, where, j.is_number_integer(), "an integer");
        const std::optional<int> v = jsonInt(j);
        if (!v) fail(where, "integer out of range");
        return *v;
    }

    bool boolean(const Json& j, const std::string& where) const {
        expect(j, where, j.is_boolean(), "a boolean");
        return j.get<bool>();
    }

    // Returns an index into c_->parameters. Indices stay valid because parameters are only
    // appended, and all of them are read before the first layer.
    int parameterNamed(const Json& j, const std::string& where) const {
        const std::string name = text(j, where);
        const int index = c_->parameterIndex(name);
        if (index < 0) fail(where, "no parameter \"" + name + "\"");
        return index;
    }

    int floatParameterNamed(const Json& j, const std::string& where) const {
        const int index = parameterNamed(j, where);
        if (c_->parameters[index].type != AnimatorParameterType::Float) fail(where, "not a float parameter");
        return index;
    }

    // Searches only the given layer, so a transition cannot lead to a state of another layer. The
    // states must already be stored in it.
    int stateNamed(const AnimatorLayer& layer, const Json& j, const std::string& where) const {
        const std::string name = text(j, where);
        const int index = layer.stateIndex(name);
        if (index < 0) fail(where, "no state \"" + name + "\" in layer \"" + layer.name + "\"");
        return index;
    }

    void readParameter(const Json& j, const std::string& where) {
        members(j, where, {"name", "type", "default"});
        AnimatorParameter p;
        p.name = text(required(j, where, "name"), where + "/name");
        // The parameter is appended only at the end of this method, so a hit here is an earlier
        // declaration with the same name.
        if (c_->parameterIndex(p.name) >= 0) fail(where + "/name", "parameter \"" + p.name + "\" is declared twice");
        const std::string type = text(required(j, where, "type"), where + "/type");
        const Json* def = optional(j, "default");
        const std::string defWhere = where + "/default";
        // Only the default field that matches the type is filled; the other two keep their initial
        // values. A default of the wrong JSON type is an error, not a conversion.
        if (type == "float") {
            p.type = AnimatorParameterType::Float;
            if (def) p.defaultFloat = number(*def, defWhere);
        } else if (type == "int") {
            p.type = AnimatorParameterType::Int;
            if (def) p.defaultInt = integer(*def, defWhere);
        } else if (type == "bool") {
            p.type = AnimatorParameterType::Bool;
            if (def) p.defaultBool = boolean(*def, defWhere);
        } else if (type == "trigger") {
            p.type = AnimatorParameterType::Trigger;
            if (def) fail(defWhere, "a trigger has no default");
        } else {
            fail(where + "/type", "expected float, int, bool or trigger, found \"" + type + "\"");
        }
        c_->parameters.push_back(std::move(p));
    }

    // Checks the parameter first, then the mode against that parameter's type, then the threshold
    // against the mode. Each step needs the result of the one before.
    AnimatorCondition readCondition(const Json& j, const std::string& where, bool allowTriggers) const {
        members(j, where, {"parameter", "mode", "threshold"});
        AnimatorCondition cond;
        cond.parameter = parameterNamed(required(j, where, "parameter"), where + "/parameter");
        const AnimatorParameterType type = c_->parameters[cond.parameter].type;
        // Event conditions come here with allowTriggers false, transition conditions with true.
        if (type == AnimatorParameterType::Trigger && !allowTriggers) fail(where + "/parameter", "a trigger cannot be tested here");
        const std::string mode = text(required(j, where, "mode"), where + "/mode");
        struct ModeName {
            const char* name;
            ConditionMode mode;
        };
        static constexpr ModeName modes[] = {{"If", ConditionMode::If},           {"IfNot", ConditionMode::IfNot},
                                             {"Greater", ConditionMode::Greater}, {"Less", ConditionMode::Less},
                                             {"Equals", ConditionMode::Equals},   {"NotEqual", ConditionMode::NotEqual}};
        // The match is case-sensitive: "Greater" is found, "greater" is not.
        const auto* found = std::find_if(std::begin(modes), std::end(modes), [&](const ModeName& m) { return mode == m.name; });
        if (found == std::end(modes)) fail(where + "/mode", "expected If, IfNot, Greater, Less, Equals or NotEqual");
        cond.mode = found->mode;
        const bool flagMode = cond.mode == ConditionMode::If || cond.mode == ConditionMode::IfNot;
        // Allowed pairs: bool with If and IfNot, trigger with If alone, float with Greater and
        // Less, int with Greater, Less, Equals and NotEqual. So Equals on a float is refused, and
        // so is IfNot on a trigger.
        const bool fits = (type == AnimatorParameterType::Bool && flagMode) ||
                          (type == AnimatorParameterType::Trigger && cond.mode == ConditionMode::If) ||
                          (type == AnimatorParameterType::Float && !flagMode && cond.mode != ConditionMode::Equals &&
                           cond.mode != ConditionMode::NotEqual) ||
                          (type == AnimatorParameterType::Int && !flagMode);
        if (!fits) fail(where + "/mode", "mode " + mode + " does not apply to parameter \"" + c_->parameters[cond.parameter].name + "\"");
        const Json* threshold = optional(j, "threshold");
        // A threshold on If or IfNot would have no effect, so it is rejected rather than dropped.
        if (flagMode && threshold) fail(where + "/threshold", "mode " + mode + " takes no threshold");
        if (!flagMode) {
            if (!threshold) fail(where + "/threshold", "missing");
            // An int parameter needs an integer threshold, so 2.5 is an error there, although the
            // field that stores it is a float.
            cond.threshold = type == AnimatorParameterType::Int ? static_cast<float>(integer(*threshold, where + "/threshold"))
                                                                : number(*threshold, where + "/threshold");
        }
        return cond;
    }

    // A missing list and an empty one both give an empty vector. Whether that is acceptable is up
    // to the caller: events allow it, while transitions then demand an exit time.
    std::vector<AnimatorCondition> readConditions(const Json& owner, const std::string& where, bool allowTriggers) const {
        std::vector<AnimatorCondition> out;
        const Json* conds = optional(owner, "conditions");
        if (!conds) return out;
        list(*conds, where + "/conditions");
        for (std::size_t i = 0; i < conds->size(); ++i) {
            out.push_back(readCondition((*conds)[i], where + "/conditions/" + std::to_string(i), allowTriggers));
        }
        return out;
    }

    // The model clip a state plays; a model that could not be read leaves the state without keys.
    void readClip(const Json& j, const std::string& where, AnimatorState& s) const {
        members(j, where, {"model", "name"});
        const std::string model = text(required(j, where, "model"), where + "/model");
        const std::string name = text(required(j, where, "name"), where + "/name");
        // Set before the load, so that readEvent still accepts clipKey when the model turns out to
        // be a placeholder and leaves no keys behind.
        namesClip_ = true;
        const Mesh* mesh = nullptr;
        try {
            // The cast relies on the asset being requested with Mesh's own type info.
            mesh = static_cast<const Mesh*>(&content_.loadAsset(model, *typeOf<Mesh>()));
        } catch (const ContentError& e) {
            // Wraps the load error so that the message also gives the place in this controller
            // that asked for the model.
            fail(where + "/model", e.what());
        }
        // A placeholder has no real clips to check the name against. Returning here leaves
        // clipKeys empty and clipLength 0, and events then keep their written time.
        if (mesh->placeholder) return;
        const MeshClip* clip = mesh->clip(name);
        if (!clip) fail(where + "/name", model + " has no clip " + name);
        // Merges the key times of all channels into one ascending list. Channels with keys at 0,
        // 0.5, 1 and at 0, 0.25, 1 give 0, 0.25, 0.5, 1, so clipKey 2 means 0.5. Sorting must come
        // before unique, which only removes neighbours, and only times that are exactly equal are
        // merged.
        for (const ClipChannel& c : clip->channels) s.clipKeys.insert(s.clipKeys.end(), c.times.begin(), c.times.end());
        std::sort(s.clipKeys.begin(), s.clipKeys.end());
        s.clipKeys.erase(std::unique(s.clipKeys.begin(), s.clipKeys.end()), s.clipKeys.end());
        s.clipLength = clip->length;
    }

    // Both members are checked for presence and form before the type lookup, so a malformed
    // argument is an error even where the type is not registered.
    Value readAssetArgument(const Json& j, const std::string& where) const {
        members(j, where, {"type", "path"});
        const std::string typeName = text(required(j, where, "type"), where + "/type");
        const std::string path = text(required(j, where, "path"), where + "/path");
        const TypeInfo* type = TypeRegistry::instance().find(typeName);
        // Asset kinds come with their modules; a program built without this one passes nothing.
        if (!type) return Value(static_cast<Object*>(nullptr));
        // Checked before loading, since the registry also holds types that are not assets.
        if (!type->isAsset) fail(where + "/type", typeName + " is not an asset type");
        try {
            return Value(static_cast<Object*>(&content_.loadAsset(path, *type)));
        } catch (const ContentError& e) {
            fail(where + "/path", e.what());
        }
    }

    // The kind is the JSON key that held the argument. "string" is the case left over at the end,
    // and unlike text() it accepts an empty string.
    Value readArgument(std::string_view kind, const Json& a, const std::string& where) const {
        if (kind == "int") return Value(integer(a, where));
        if (kind == "float") return Value(number(a, where));
        if (kind == "bool") return Value(boolean(a, where));
        if (kind == "object") return readAssetArgument(a, where);
        expect(a, where, a.is_string(), "a string");
        return Value(a.get<std::string>());
    }

    // Needs a state whose length and clip are already read: the first bounds the time, the second
    // resolves clipKey.
    AnimationEvent readEvent(const Json& j, const std::string& where, const AnimatorState& state) const {
        members(j, where, {"time", "clipKey", "function", "int", "float", "string", "bool", "object", "conditions"});
        AnimationEvent e;
        e.time = number(required(j, where, "time"), where + "/time");
        // Both ends are allowed, so an event may sit exactly at 0 or at the state's length. The
        // written time is checked even when a clipKey replaces it below, because it remains the
        // fallback.
        if (e.time < 0 || e.time > state.length) fail(where + "/time", "outside the state's length");
        if (const Json* key = optional(j, "clipKey")) {
            const int k = integer(*key, where + "/clipKey");
            // Fails only when the state has no "clip" member at all. A clip that was named but
            // yielded no keys passes, and the event keeps its written time.
            if (state.clipLength <= 0 && state.clipKeys.empty() && !namesClip_) fail(where + "/clipKey", "the state plays no clip");
            if (!state.clipKeys.empty()) {
                if (k < 0 || static_cast<std::size_t>(k) >= state.clipKeys.size())
                    fail(where + "/clipKey", "key " + std::to_string(k) + " is outside the clip's " +
                                                 std::to_string(state.clipKeys.size()) + " keys");
                const float at = state.clipKeys[static_cast<std::size_t>(k)];
                // Scales the key from clip time to state time, as the clip is stretched over the
                // state. A key at 0.5 s in a 2 s clip, in a state of length 4, fires at 0.5 / 2 *
                // 4 = 1 s. A clip of length 0 has no scale to divide by, so its keys all land at
                // 0.
                e.time = state.clipLength > 0 ? at / state.clipLength * state.length : 0;
            }
        }
        e.function = Name(text(required(j, where, "function"), where + "/function"));
        const char* argumentKey = nullptr;
        // Looks for every kind rather than stopping at the first, so that a second argument is
        // reported. With none present, the argument stays a default Value.
        for (const char* key : {"int", "float", "string", "bool", "object"}) {
            const Json* a = optional(j, key);
            if (!a) continue;
            if (argumentKey) fail(where + "/" + key, std::string("an event takes one argument, and it has ") + argumentKey);
            argumentKey = key;
            e.argument = readArgument(key, *a, where + "/" + key);
        }
        e.conditions = readConditions(j, where, false);
        return e;
    }

    // The order of reading matters: length and clip come before the events that depend on them.
    // The state is returned by value and becomes visible to name lookups only once readLayer
    // stores it.
    AnimatorState readState(const Json& j, const std::string& where) const {
        members(j, where, {"name", "length", "clip", "loop", "speed", "speedParameter", "rootMotion", "events"});
        AnimatorState s;
        s.name = text(required(j, where, "name"), where + "/name");
        s.nameId = Name(s.name);
        if (const Json* v = optional(j, "length")) {
            s.length = number(*v, where + "/length");
            // Written as a negated comparison so that a NaN would be refused along with zero and
            // negatives. Event times can therefore be scaled by a positive length.
            if (!(s.length > 0)) fail(where + "/length", "must be positive");
        }
        // Cleared for each state; otherwise a state without a clip would inherit the flag from the
        // one before, and its clipKey events would be accepted.
        namesClip_ = false;
        if (const Json* c = optional(j, "clip")) readClip(*c, where + "/clip", s);
        if (const Json* v = optional(j, "loop")) s.loop = boolean(*v, where + "/loop");
        if (const Json* v = optional(j, "speed")) {
            s.speed = number(*v, where + "/speed");
            if (s.speed < 0) fail(where + "/speed", "must not be negative");
        }
        if (const Json* v = optional(j, "speedParameter")) s.speedParameter = floatParameterNamed(*v, where + "/speedParameter");
        if (const Json* rm = optional(j, "rootMotion")) {
            const std::string at = where + "/rootMotion";
            members(*rm, at, {"parameter", "velocity"});
            if (const Json* p = optional(*rm, "parameter")) s.rootMotion.parameter = floatParameterNamed(*p, at + "/parameter");
            // Velocity is mandatory once rootMotion is present, while its parameter is optional
            // and stays -1 when absent.
            const Json& v = required(*rm, at, "velocity");
            expect(v, at + "/velocity", v.is_array() && v.size() == 3, "[x, y, z]");
            for (int i = 0; i < 3; ++i) s.rootMotion.velocity[i] = number(v[i], at + "/velocity/" + std::to_string(i));
        }
        if (const Json* events = optional(j, "events")) {
            list(*events, where + "/events");
            for (std::size_t i = 0; i < events->size(); ++i) {
                s.events.push_back(readEvent((*events)[i], where + "/events/" + std::to_string(i), s));
            }
            // Sorted after reading because clipKey can move an event away from its written time.
            // The sort is stable, so events at the same time keep their file order.
            std::stable_sort(s.events.begin(), s.events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }
        return s;
    }

    // Members are not checked here, because the two callers allow different sets: "from" belongs
    // to ordinary transitions but not to anyState ones.
    AnimatorTransition readTransition(const AnimatorLayer& layer, const Json& j, const std::string& where) const {
        AnimatorTransition t;
        t.to = stateNamed(layer, required(j, where, "to"), where + "/to");
        t.conditions = readConditions(j, where, true);
        if (const Json* v = optional(j, "exitTime")) {
            // The flag records that the member was present, which lets an exit time of 0 be told
            // apart from none.
            t.hasExitTime = true;
            t.exitTime = number(*v, where + "/exitTime");
            if (t.exitTime < 0) fail(where + "/exitTime", "must not be negative");
        }
        // Without either, the transition would hold at every test and its source state would be
        // left at once.
        if (t.conditions.empty() && !t.hasExitTime) fail(where, "a transition needs conditions or an exit time");
        return t;
    }

    // Builds the layer in a local and appends it last, so the duplicate check on its name sees
    // only earlier layers.
    void readLayer(const Json& j, const std::string& where) {
        members(j, where, {"name", "weight", "ikPass", "defaultState", "states", "anyState", "transitions"});
        AnimatorLayer layer;
        layer.name = text(required(j, where, "name"), where + "/name");
        if (c_->layerIndex(layer.name) >= 0) fail(where + "/name", "layer \"" + layer.name + "\" is declared twice");
        if (const Json* v = optional(j, "weight")) {
            layer.weight = number(*v, where + "/weight");
            if (layer.weight < 0 || layer.weight > 1) fail(where + "/weight", "must be within 0 and 1");
        }
        if (const Json* v = optional(j, "ikPass")) layer.ikPass = boolean(*v, where + "/ikPass");
        const Json& states = required(j, where, "states");
        if (!states.is_array() || states.empty()) fail(where + "/states", "expected a list of at least one state");
        for (std::size_t i = 0; i < states.size(); ++i) {
            const std::string at = where + "/states/" + std::to_string(i);
            AnimatorState s = readState(states[i], at);
            // Tested before the state is stored, or it would find itself. Unique names keep
            // stateNamed unambiguous.
            if (layer.stateIndex(s.name) >= 0) fail(at + "/name", "state \"" + s.name + "\" is declared twice");
            layer.states.push_back(std::move(s));
        }
        // Resolved only after all the states are stored. Without the member the default is 0, the
        // first state, which exists because an empty list was refused above.
        if (const Json* v = optional(j, "defaultState")) layer.defaultState = stateNamed(layer, *v, where + "/defaultState");
        if (const Json* any = optional(j, "anyState")) {
            list(*any, where + "/anyState");
            for (std::size_t i = 0; i < any->size(); ++i) {
                const std::string at = where + "/anyState/" + std::to_string(i);
                members((*any)[i], at, {"to", "conditions", "exitTime"});
                layer.anyState.push_back(readTransition(layer, (*any)[i], at));
            }
        }
        if (const Json* transitions = optional(j, "transitions")) {
            list(*transitions, where + "/transitions");
            for (std::size_t i = 0; i < transitions->size(); ++i) {
                const std::string at = where + "/transitions/" + std::to_string(i);
                const Json& tj = (*transitions)[i];
                members(tj, at, {"from", "to", "conditions", "exitTime"});
                // Read once, then copied into each source state. Appending in file order sets the
                // order in which a state tries its transitions.
                const AnimatorTransition t = readTransition(layer, tj, at);
                // "from" names one state or several that share the transition.
                const Json& from = required(tj, at, "from");
                if (from.is_array()) {
                    if (from.empty()) fail(at + "/from", "expected at least one state");
                    for (std::size_t k = 0; k < from.size(); ++k) {
                        // stateNamed throws on an unknown name, so its result is a valid index.
                        layer.states[stateNamed(layer, from[k], at + "/from/" + std::to_string(k))].transitions.push_back(t);
                    }
                } else {
                    layer.states[stateNamed(layer, from, at + "/from")].transitions.push_back(t);
                }
            }
        }
        c_->layers.push_back(std::move(layer));
    }

    Content& content_;
    // Mutable because the const readers set and clear it; it passes from readClip to readEvent and
    // means nothing outside readState.
    mutable bool namesClip_ = false;  // the state being read names a clip
    const std::string& label_;
    AnimatorController* c_ = nullptr;
};

}  // namespace

std::unique_ptr<AnimatorController> readAnimatorController(Content& content, const std::string& label,
                                                           std::string_view text) {
    // A fresh reader for each call, so no state carries over from one document to the next.
    return ControllerReader(content, label).read(text);
}

void AnimatorController::reflect(TypeBuilder<AnimatorController>&) {
    // The path serves as the label, so errors name the file. The read is bounded by
    // kMaxTextFileBytes, and a failed read becomes a ContentError like a parse failure.
    Content::registerLoader(*typeOf<AnimatorController>(), ".json",
                            [](Content& content, const std::filesystem::path& file, std::string_view) {
                                std::string text;
                                std::string why;
                                if (!readFileBounded(file, kMaxTextFileBytes, text, why))
                                    throw ContentError(file.string() + ": " + why);
                                return std::unique_ptr<Asset>(readAnimatorController(content, file.string(), text));
                            });
}

}  // namespace engine

/*
 * Turns the JSON text of an input map into an InputMap, or throws InputMapError at the first
 * problem. loadInputMap reads the file and hands its text to parseInputMap, which walks the two
 * lists and has a Reader turn each entry into an InputBinding. The Reader methods pass a JSON path
 * down with each value, so that an error names the exact place. No partly filled map reaches the
 * caller.
 */
#include "engine/input/input_map.h"

#include <nlohmann/json.hpp>

#include <set>

#include "engine/core/text_input.h"
#include "engine/platform/json_document.h"

namespace engine {

using Json = nlohmann::json;

namespace {

class Reader {
public:
    explicit Reader(std::string label) : label_(std::move(label)) {}

    // An empty path means the document root and is shown as "/". A message reads like "input.json:
    // /axes/0/pad: expected a pad number 0 to 4".
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw InputMapError(label_ + ": " + (where.empty() ? "/" : excerpt(where, 300)) + ": " + excerpt(what, 600));
    }

    // The parse function decides which enum is read. An empty list is accepted; one bad element
    // fails the whole list, under a path such as /axes/0/positive/1.
    template <class E>
    std::vector<E> names(const std::string& where, const Json& j, std::optional<E> (*parse)(std::string_view),
                         const char* what) const {
        if (!j.is_array()) fail(where, std::string("expected a list of ") + what + " names");
        std::vector<E> out;
        for (std::size_t i = 0; i < j.size(); ++i) out.push_back(name(where + "/" + std::to_string(i), j[i], parse, what));
        return out;
    }

    template <class E>
    E name(const std::string& where, const Json& j, std::optional<E> (*parse)(std::string_view), const char* what) const {
        if (!j.is_string()) fail(where, std::string("expected a ") + what + " name");
        const std::string s = j.get<std::string>();
        const std::optional<E> v = parse(s);
        if (!v) fail(where, "unknown " + std::string(what) + " \"" + s + "\"");
        return *v;
    }

    // Both limits are inclusive.
    float number(const std::string& where, const Json& j, float lo, float hi) const {
        if (!j.is_number()) fail(where, "expected a number");
        const std::optional<float> v = jsonFloat(j);
        if (!v || *v < lo || *v > hi) fail(where, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return *v;
    }

    // The axis flag selects which members are legal, so "keys" inside an axis or "scale" inside a
    // button is rejected as unknown. Members left out keep the defaults of InputBinding.
    InputBinding binding(const std::string& where, const Json& j, bool axis) const {
        if (!j.is_object()) fail(where, "expected an object");
        InputBinding b;
        // Checked before the loop because the loop sees only members that are present and would
        // not notice a missing name.
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            fail(where + "/name", "an input needs a non-empty \"name\"");
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const std::string at = where + "/" + k;
            if (k == "name") {
                b.name = it->get<std::string>();
            } else if (k == "pad") {
                const std::optional<int> pad = jsonInt(*it);
                if (!pad || *pad < 0 || *pad > kPadCount) fail(at, "expected a pad number 0 to 4");
                b.pad = *pad;
            } else if (axis && k == "positive") {
                b.positiveKeys = names(at, *it, &keyFromName, "key");
            } else if (axis && k == "negative") {
                b.negativeKeys = names(at, *it, &keyFromName, "key");
            } else if (axis && k == "padPositive") {
                b.positivePadButtons = names(at, *it, &padButtonFromName, "pad button");
            } else if (axis && k == "padNegative") {
                b.negativePadButtons = names(at, *it, &padButtonFromName, "pad button");
            } else if (axis && k == "padAxis") {
                b.padAxis = name(at, *it, &padAxisFromName, "pad axis");
            } else if (axis && k == "mouse") {
                b.mouseAxis = name(at, *it, &mouseAxisFromName, "mouse axis");
            } else if (axis && k == "deadZone") {
                // The limit below 1 matters: InputSystem::padAxisValue divides by 1 - deadZone,
                // which would be 0 at 1.
                b.deadZone = number(at, *it, 0, 0.99f);
            } else if (axis && k == "scale") {
                b.scale = number(at, *it, -1e6f, 1e6f);
            } else if (axis && k == "sensitivity") {
                b.sensitivity = number(at, *it, 0, 1e6f);
            } else if (axis && k == "gravity") {
                b.gravity = number(at, *it, 0, 1e6f);
            } else if (!axis && k == "keys") {
                // A button's keys and pad buttons go into the positive lists, so reading a button
                // as an axis gives +1 while one is held.
                b.positiveKeys = names(at, *it, &keyFromName, "key");
            } else if (!axis && k == "padButtons") {
                b.positivePadButtons = names(at, *it, &padButtonFromName, "pad button");
            } else {
                fail(at, std::string("unknown ") + (axis ? "axis" : "button") + " member");
            }
        }
        return b;
    }

private:
    std::string label_;
};

}  // namespace

// The pointer refers into bindings and is good only until that vector is changed or destroyed;
// nullptr means no such name.
const InputBinding* InputMap::find(std::string_view name) const {
    for (const InputBinding& b : bindings) {
        if (b.name == name) return &b;
    }
    return nullptr;
}

InputMap parseInputMap(std::string_view label, std::string_view text) {
    const Reader r{std::string(label)};
    Json j;
    try {
        j = parseJsonDocument(text);
    } catch (const JsonError& e) {
        // Rethrown as InputMapError so that callers such as InputSystem::loadMap need to catch
        // just one type.
        throw InputMapError(std::string(label) + ": " + e.what());
    }
    if (!j.is_object()) r.fail("", "expected an object with \"axes\" and \"buttons\"");
    InputMap map;
    std::set<std::string> seen;
    // Both lists are optional, and an empty object gives an empty map. nlohmann::json iterates
    // object members in key order, so axes come before buttons in bindings whichever is written
    // first.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const bool axis = it.key() == "axes";
        if (!axis && it.key() != "buttons") r.fail("/" + it.key(), "unknown member");
        if (!it->is_array()) r.fail("/" + it.key(), "expected a list");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const std::string where = "/" + it.key() + "/" + std::to_string(i);
            InputBinding b = r.binding(where, (*it)[i], axis);
            // The set spans both lists, so an axis and a button cannot share a name.
            if (!seen.insert(b.name).second) r.fail(where + "/name", "duplicate input \"" + b.name + "\"");
            map.bindings.push_back(std::move(b));
        }
    }
    return map;
}

InputMap loadInputMap(const std::filesystem::path& file) {
    std::string text;
    std::string why;
    if (!readFileBounded(file, kMaxTextFileBytes, text, why)) throw InputMapError(file.string() + ": " + why);
    return parseInputMap(file.string(), text);
}

}  // namespace engine

/*
 * Turns a text of timed commands into a list sorted by time and plays it against a running world,
 * checking the world's state and sending input. parseScript does all the checking of form: it
 * throws on the first bad line, so the runner can index arguments and read converted numbers
 * without testing them again. ScriptRunner then takes commands in order as the world's real time
 * reaches them, and reaches input, pointer, store and screenshots only through the callbacks in
 * its devices. A failed command is recorded and the run goes on. Commands still waiting when the
 * run ends are turned into failures by endRun.
 */
#include "desktop/src/script.h"

#include <algorithm>
#include <sstream>

#include "engine/core/reflect.h"
#include "engine/core/text_input.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"

namespace desktop {
namespace {

// Strips carriage returns as well, so scripts with Windows line endings parse the same. Text of
// nothing but blanks gives an empty string.
std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// A comment starts at a `#` that opens the line or follows white space, so texts may hold `#`.
std::string_view withoutComment(std::string_view line) {
    // `score#1 # note` is cut only at the second `#`, as the first follows a letter.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    }
    return line;
}


// "\n" in a script's text stands for a line break, "\\" for a backslash.
std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash before any other character, or at the very end, is kept as it stands.
        // Skipping the second character matters for a doubled backslash followed by n: it becomes
        // a backslash and an n, not a line break.
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
            out += s[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The name `click` takes for the close button of the advertisement overlay.
constexpr const char* kAdvertisementClose = "advertisement-close";

// Arguments are counted as words between white space, so a verb with a fixed count can't take a
// name that has a space in it.
struct VerbShape {
    const char* verb;
    int minArgs;
    int maxArgs;  // -1: free text
};

// A verb listed here also needs its branch in ScriptRunner::run, which has no final else: without
// one the command would parse and then silently do nothing.
constexpr VerbShape kVerbs[] = {
    {"expect-scene", 1, 1},   {"click", 1, 1},         {"axis", 2, 2},          {"press", 1, 1},
    {"release", 1, 1},        {"tap", 1, 1},           {"key", 1, 1},           {"pointer", 3, 3},
    {"expect-log", 1, -1},    {"expect-no-log", 1, -1}, {"expect-log-count", 2, -1},
    {"expect-active", 1, 1},  {"expect-inactive", 1, 1}, {"expect-store", 2, 2}, {"screenshot", 1, 1},
    {"quit", 0, 0},           {"set", 2, 2},           {"expect-text", 1, -1},  {"expect-gone", 1, 1},
    {"tap-object", 1, 1},     {"set-field", 4, 4},
};

// Writes `value` into a whole-number, number or true/false field; false with the reason otherwise.
bool writeField(engine::Component& c, const std::string& field, const std::string& value, std::string& why) {
    const engine::FieldInfo* f = c.type().field(field);
    if (!f) {
        why = c.type().name + " has no field " + field;
        return false;
    }
    // The field's address inside the component. The casts below depend on the field's kind
    // matching its real type.
    void* slot = f->access(c.type().self(&c));
    // A value content could not hold is refused here too.
    auto inRange = [&](double v) {
        // Both ends of the range are allowed, and a NaN fails the comparisons and is refused.
        if (v >= f->range.min && v <= f->range.max) return true;
        why = engine::excerpt(value) + " is outside the values " + field + " takes";
        return false;
    };
    switch (f->type->kind) {
        case engine::FieldKind::Int:
            // The range is tested first and && stops there on failure, so the field is written
            // only with an allowed value and `why` keeps the range message. A value that doesn't
            // parse breaks out to the message at the end.
            if (const std::optional<int> v = engine::parseInt(value))
                return inRange(*v) && (*static_cast<int*>(slot) = *v, true);
            break;
        case engine::FieldKind::Float:
            if (const std::optional<float> v = engine::parseFloat(value))
                return inRange(*v) && (*static_cast<float*>(slot) = *v, true);
            break;
        case engine::FieldKind::Bool:
            if (value == "true" || value == "false") return *static_cast<bool*>(slot) = value == "true", true;
            break;
        default:
            why = field + " is " + f->type->description + "; set-field writes whole numbers, numbers and true/false";
            return false;
    }
    why = "\"" + engine::excerpt(value) + "\" is not " + f->type->description;
    return false;
}

}  // namespace

// Throws ScriptError with the line number, so no part of a faulty script is ever returned.
std::vector<ScriptCommand> parseScript(std::string_view text) {
    std::vector<ScriptCommand> out;
    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so messages give the line as the
        // script's text has it.
        ++lineNo;
        const std::string line = trim(withoutComment(raw));
        if (line.empty()) continue;
        auto where = [&](const std::string& what) { return ScriptError("line " + std::to_string(lineNo) + ": " + what); };
        std::istringstream words(line);
        std::string at, time, verb;
        // Words that aren't there leave their strings empty, which the checks below turn into
        // errors: `at 2` alone ends in "a command needs a verb".
        words >> at >> time >> verb;
        if (at != "at") throw where("a command starts with \"at SECONDS\"");
        ScriptCommand c;
        c.line = lineNo;
        const std::optional<double> seconds = engine::parseDouble(time);
        if (!seconds || *seconds < 0) throw where("\"" + engine::excerpt(time) + "\" is not a time in seconds");
        c.at = *seconds;
        const VerbShape* shape = nullptr;
        for (const VerbShape& v : kVerbs) {
            if (verb == v.verb) shape = &v;
        }
        if (!shape) throw where(verb.empty() ? "a command needs a verb" : "unknown command \"" + engine::excerpt(verb) + "\"");
        c.verb = verb;
        // The verb is searched for only after the time, so earlier characters can't match it. In
        // `at 1.5 tap Jump` the time ends at 6, the verb is found at 7 and ends at 10, leaving
        // `Jump`. Unlike the arguments, this text keeps the spacing between its words.
        const std::size_t verbEnd = line.find(verb, line.find(time) + time.size()) + verb.size();
        c.text = trim(std::string_view(line).substr(verbEnd));
        for (std::string w; words >> w;) c.args.push_back(w);
        const int n = static_cast<int>(c.args.size());
        if (n < shape->minArgs || (shape->maxArgs >= 0 && n > shape->maxArgs))
            throw where("wrong number of arguments for " + verb);
        // Appends, so the order of calls fixes the places run reads: an axis value is numbers[0],
        // a pointer's x and y are numbers[0] and numbers[1].
        auto number = [&](const std::string& word, const char* need) {
            const std::optional<float> v = engine::parseFloat(word);
            if (!v) throw where(need);
            c.numbers.push_back(*v);
        };
        if (verb == "axis") number(c.args[1], "axis needs a number");
        if (verb == "pointer") {
            if (c.args[0] != "down" && c.args[0] != "drag" && c.args[0] != "up")
                throw where("pointer takes down, drag or up");
            number(c.args[1], "pointer needs x and y");
            number(c.args[2], "pointer needs x and y");
        }
        if (verb == "expect-log-count") {
            const std::optional<int> count = engine::parseInt(c.args[0]);
            if (!count || *count < 0) throw where("expect-log-count needs a whole count first");
            c.whole = *count;
            // Takes the count off the front: `3 Saved game` becomes whole 3 and text `Saved game`.
            c.text = trim(std::string_view(c.text).substr(c.args[0].size()));
        }
        // The object's name is cut off before unescaping, while its length still matches the raw
        // text. With a name alone the expected text is empty.
        if (verb == "expect-text") c.text = unescape(trim(std::string_view(c.text).substr(c.args[0].size())));
        if (verb == "set") {
            c.whole = engine::parseInt(c.args[1]);
            if (!c.whole) throw where("set needs a 32-bit whole number");
        }
        // `none` leaves whole unset, so run has to look for that word before reading the number.
        if (verb == "expect-store" && c.args[1] != "none") {
            c.whole = engine::parseInt(c.args[1]);
            if (!c.whole) throw where("expect-store needs a 32-bit whole number or none");
        }
        out.push_back(std::move(c));
    }
    // Stable, so commands with the same time run in the order they were written.
    std::stable_sort(out.begin(), out.end(), [](const ScriptCommand& a, const ScriptCommand& b) { return a.at < b.at; });
    return out;
}

ScriptRunner::ScriptRunner(engine::World& world, std::vector<ScriptCommand> commands, ScriptDevices devices)
    : world_(world), commands_(std::move(commands)), devices_(std::move(devices)) {}

// Meant to be called once a frame, since each call releases the pointer that an earlier call's
// tap-object pressed. All commands due by now run in the same call, until a quit.
void ScriptRunner::runDue() {
    // A tap's pointer goes up in the frame after it went down.
    if (pendingUp_ && devices_.pointer) devices_.pointer("up", pendingUp_->x, pendingUp_->y);
    // Cleared before the commands run, so that a tap-object among them can leave its own release
    // for the next call.
    pendingUp_.reset();
    // The small tolerance in the loop keeps rounding from holding a command back a frame: one at
    // 0.3 runs when the clock says 0.2999999.
    const double now = world_.time().realtimeSinceStartup;
    while (!quit_ && next_ < commands_.size() && commands_[next_].at <= now + 1e-6) run(commands_[next_++]);
}

void ScriptRunner::endRun(const std::string& why) {
    std::ostringstream at;
    at << world_.time().realtimeSinceStartup;
    // A waiting quit is no failure, as the run is over anyway. The loop leaves next_ at the end,
    // so a second call adds nothing.
    for (; next_ < commands_.size(); ++next_) {
        const ScriptCommand& c = commands_[next_];
        if (c.verb != "quit") fail(c, "never run: " + why + " at " + at.str() + " s");
    }
}

void ScriptRunner::fail(const ScriptCommand& c, const std::string& why) {
    ++failures_;
    failureTexts_.push_back("script line " + std::to_string(c.line) + " (" + c.verb + "): " + why);
}

engine::GameObject* ScriptRunner::object(const std::string& nameOrPath) const {
    if (nameOrPath.find('/') != std::string::npos) {
        // `Menu/Panel/Play` looks for a parentless object named `Menu` and asks its transform for
        // `Panel/Play`. If several roots share the name, the first that has the rest of the path
        // is taken.
        const std::size_t slash = nameOrPath.find('/');
        const std::string root = nameOrPath.substr(0, slash);
        engine::GameObject* found = nullptr;
        world_.forEachObject(
            [&](engine::GameObject& g) {
                if (found || g.transform().parent() || g.name() != root) return;
                if (engine::Transform* t = g.transform().find(nameOrPath.substr(slash + 1))) found = &t->gameObject();
            },
            true);
        return found;
    }
    if (engine::GameObject* active = world_.find(nameOrPath)) return active;
    engine::GameObject* found = nullptr;
    world_.forEachObject(
        [&](engine::GameObject& g) {
            if (!found && g.name() == nameOrPath) found = &g;
        },
        true);
    return found;
}

// Relies on parseScript for argument counts and for numbers and whole being set. A device callback
// that isn't there makes the command fail instead of being passed over.
void ScriptRunner::run(const ScriptCommand& c) {
    const std::string& v = c.verb;
    auto missing = [&](const char* what) { fail(c, std::string("this program has no ") + what); };
    if (v == "quit") {
        quit_ = true;
    } else if (v == "expect-scene") {
        const std::string& now = world_.activeScene().name();
        if (now != c.args[0]) fail(c, "the scene is " + now);
    } else if (v == "expect-log" || v == "expect-no-log") {
        const bool has = world_.log().contains(c.text);
        if (v == "expect-log" && !has) fail(c, "the log has no \"" + c.text + "\"");
        if (v == "expect-no-log" && has) fail(c, "the log has \"" + c.text + "\"");
    } else if (v == "expect-log-count") {
        const int want = *c.whole;
        const int got = world_.log().count(c.text);
        if (got != want) fail(c, "\"" + c.text + "\" is logged " + std::to_string(got) + " times");
    } else if (v == "expect-active" || v == "expect-inactive") {
        engine::GameObject* g = object(c.args[0]);
        // A missing object fails both checks, so expect-inactive can't pass for something
        // destroyed or misspelt; expect-gone is for that.
        if (!g) fail(c, "no object " + c.args[0]);
        else if (g->activeInHierarchy() != (v == "expect-active"))
            fail(c, c.args[0] + (g->activeInHierarchy() ? " is active" : " is inactive"));
    } else if (v == "expect-gone") {
        if (object(c.args[0])) fail(c, c.args[0] + " still exists");
    } else if (v == "expect-text") {
        engine::GameObject* g = object(c.args[0]);
        const auto* text = g ? g->getComponent<engine::Text>() : nullptr;
        // The whole text must be equal, whereas expect-log asks only that the log contains its
        // text.
        if (!g) fail(c, "no object " + c.args[0]);
        else if (!text) fail(c, c.args[0] + " has no text");
        else if (text->text != c.text) fail(c, c.args[0] + " shows \"" + text->text + "\"");
    } else if (v == "set") {
        if (!devices_.setStore || !devices_.setStore(c.args[0], *c.whole)) missing("key/value store");
    } else if (v == "click" && c.args[0] == kAdvertisementClose) {
        // This branch has to stand before the general click, which would look the name up as an
        // object.
        if (!devices_.closeAdvertisement) missing("advertisement overlay");
        else if (!devices_.closeAdvertisement()) fail(c, "no advertisement shows");
    } else if (v == "click") {
        engine::GameObject* g = object(c.args[0]);
        std::string why;
        if (!g) fail(c, "no object " + c.args[0]);
        else if (!devices_.click) missing("user interface");
        else if (!devices_.click(*g, why)) fail(c, why);
    } else if (v == "axis") {
        if (!devices_.axis) missing("input");
        else if (!devices_.axis(c.args[0], c.numbers[0])) fail(c, "no axis " + c.args[0]);
    } else if (v == "press" || v == "release") {
        if (!devices_.button) missing("input");
        else if (!devices_.button(c.args[0], v == "press")) fail(c, "no button " + c.args[0]);
    } else if (v == "tap") {
        if (!devices_.tap) missing("input");
        else if (!devices_.tap(c.args[0])) fail(c, "no button " + c.args[0]);
    } else if (v == "key") {
        if (!devices_.key) missing("input");
        else if (!devices_.key(c.args[0])) fail(c, "no key " + c.args[0]);
    } else if (v == "pointer") {
        if (!devices_.pointer) missing("pointer");
        else devices_.pointer(c.args[0], c.numbers[0], c.numbers[1]);
    } else if (v == "tap-object") {
        engine::GameObject* g = object(c.args[0]);
        engine::Camera* camera = engine::Camera::mainCamera(world_);
        if (!g) return fail(c, "no object " + c.args[0]);
        if (!devices_.pointer) return missing("pointer");
        if (!camera) return fail(c, "no main camera to see " + c.args[0] + " through");
        const engine::Vector3 at = camera->worldToScreenPoint(g->transform().position());
        // Rejects points not in front of the camera or outside the screen. The upper edges are
        // excluded: at a width of 800, x = 799.5 passes and 800 fails.
        if (at.z <= 0 || at.x < 0 || at.y < 0 || at.x >= static_cast<float>(world_.screenWidth()) ||
            at.y >= static_cast<float>(world_.screenHeight()))
            return fail(c, c.args[0] + " is off the screen");
        devices_.pointer("down", at.x, at.y);
        // The release comes with the next runDue, at the point pressed, even if the object has
        // moved by then.
        pendingUp_ = engine::Vector2{at.x, at.y};
    } else if (v == "set-field") {
        engine::GameObject* g = object(c.args[0]);
        engine::Component* component = g ? engine::componentByTypeName(*g, c.args[1]) : nullptr;
        std::string why;
        if (!g) fail(c, "no object " + c.args[0]);
        else if (!component) fail(c, c.args[0] + " has no " + c.args[1]);
        else if (!writeField(*component, c.args[2], c.args[3], why)) fail(c, why);
    } else if (v == "expect-store") {
        std::optional<int> value;
        // The callback's result tells whether there is a store, and an empty value that the key is
        // absent. So `none` passes only on an empty value, and a number fails on one with "is
        // absent".
        if (!devices_.store || !devices_.store(c.args[0], value)) {
            missing("key/value store");
        } else if (c.args[1] == "none") {
            if (value) fail(c, c.args[0] + " is " + std::to_string(*value));
        } else if (!value || *value != *c.whole) {
            fail(c, c.args[0] + (value ? " is " + std::to_string(*value) : std::string(" is absent")));
        }
    } else if (v == "screenshot") {
        std::string why;
        if (!devices_.screenshot) missing("renderer");
        else if (!devices_.screenshot(c.args[0], why)) fail(c, why);
    }
}

}  // namespace desktop

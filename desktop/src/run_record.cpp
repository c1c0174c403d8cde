/*
 * Writes, reads and checks the text record of a run: a header, a body of inputs, frame times,
 * frame counts and checks, the final saves, and an end line with the frame total and a checksum.
 * RecordWriter builds it as the run goes on and hashes what it writes; Parser verifies that
 * checksum before it reads the header fields. The two must agree on every line's shape, so a
 * change to one needs its match in the other. The remaining functions fingerprint the world, the
 * program and its content.
 */
#include "desktop/src/run_record.h"

#include <link.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/core/text_input.h"
#include "engine/input/devices.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

// The parser wants this as the whole first line, so changing the text makes records already
// written unreadable.
constexpr std::string_view kMagic = "outpost-record 1";
// An hour of play in a window is a few megabytes; anything far larger is not a record.
constexpr std::size_t kMaxRecordBytes = 256u << 20;

// FNV-1a: the record's checksum and the content hash guard against accidents, not attackers.
constexpr std::uint64_t kFnvStart = 14695981039346656037ull;
// Takes the hash so far and returns it extended, so pieces hashed in turn give the same as the
// joined text: "ab" and then "c" equals "abc". The cast matters where char is signed: a negative
// one would otherwise widen with its upper bits set.
std::uint64_t fnv(std::uint64_t h, std::string_view bytes) {
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}
// Feeds all eight bytes, lowest first, whatever the machine's byte order. The fixed width keeps
// neighbouring values from running together.
std::uint64_t fnvValue(std::uint64_t h, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
    return h;
}

// Sixteen digits hold any 64-bit value, and to_chars writes no terminator, so the string is cut at
// the returned end. There are no leading zeros, 255 gives "ff", and the parser compares the
// checksum as this very text.
std::string hex(std::uint64_t v) {
    char text[17];
    const auto end = std::to_chars(text, text + sizeof text, v, 16).ptr;
    return std::string(text, end);
}

// Floats as exact hexadecimal text, so a replay steps the very same frame times.
std::string floatText(float v) {
    // Without a precision, to_chars picks the shortest form that reads back as the same float, and
    // it writes no "0x": 0.5 becomes "1p-1".
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::hex).ptr;
    return std::string(text, end);
}

// Undoes engine::escaped.
std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash as the last character has nothing after it to escape, so the text is
        // refused.
        if (++i >= s.size()) return std::nullopt;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                unsigned value = 0;
                // With i on the 'x', the two digits stand at i + 1 and i + 2, and both must lie
                // inside the view before from_chars is given their range.
                if (i + 2 >= s.size()) return std::nullopt;
                const auto [stop, error] = std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
                // from_chars can succeed after a single digit, as in "\x1g", so the place where it
                // stopped is checked as well.
                if (error != std::errc() || stop != s.data() + i + 3) return std::nullopt;
                out += static_cast<char>(value);
                i += 2;
                break;
            }
            default: return std::nullopt;
        }
    }
    return out;
}

// The count comes first so that the parser knows how many "s" lines to read. The value stands
// before the key because the key is taken as the rest of the line and may hold spaces. An empty
// map still gives the line "saves 0".
std::string savesLines(const std::map<std::string, int>& saves) {
    std::string out = "saves " + std::to_string(saves.size()) + "\n";
    for (const auto& [key, value] : saves) out += "s " + std::to_string(value) + " " + engine::escaped(key) + "\n";
    return out;
}

const char* pointerPhase(engine::DeviceCall::Kind k) {
    using K = engine::DeviceCall::Kind;
    return k == K::PointerDown ? "down" : k == K::PointerUp ? "up" : "move";
}

// Gives the line that Parser::inputOf reads back, without its newline. Names and keys go through
// engine::escaped, so a newline in one cannot split the line, and free text stands last, where the
// parser takes all that remains.
std::string inputLine(const RunInput& in) {
    using K = engine::DeviceCall::Kind;
    struct Text {
        std::string operator()(const engine::DeviceCall& c) const {
            const std::string flag = c.down ? "1" : "0";
            switch (c.kind) {
                case K::Key: return "key " + std::string(engine::keyName(static_cast<engine::Key>(c.code))) + " " + flag;
                case K::PadButton:
                    return "pad " + std::to_string(c.pad) + " " +
                           std::string(engine::padButtonName(static_cast<engine::PadButton>(c.code))) + " " + flag;
                case K::PadAxis:
                    return "pad-axis " + std::to_string(c.pad) + " " +
                           std::string(engine::padAxisName(static_cast<engine::PadAxis>(c.code))) + " " + floatText(c.value.x);
                case K::Scroll: return "scroll " + floatText(c.value.x);
                case K::PointerDown:
                case K::PointerMove:
                case K::PointerUp:
                    return std::string("pointer ") + pointerPhase(c.kind) + " " + std::to_string(c.code) + " " +
                           floatText(c.value.x) + " " + floatText(c.value.y);
                case K::Press: return "press " + engine::escaped(c.name);
                case K::Release: return "release " + engine::escaped(c.name);
                case K::Axis: return "axis " + floatText(c.value.x) + " " + engine::escaped(c.name);
            }
            return {};
        }
        std::string operator()(const ClickInput& c) const {
            return "click " + std::to_string(c.object) + " " + engine::escaped(c.name);
        }
        std::string operator()(const CloseAdvertisementInput&) const { return "close-ad"; }
        std::string operator()(const StoreInput& s) const {
            return "set " + std::to_string(s.value) + " " + engine::escaped(s.key);
        }
        std::string operator()(const ScreenInput& s) const {
            return "screen " + std::to_string(s.width) + " " + std::to_string(s.height);
        }
    };
    return std::visit(Text{}, in);
}

// Reads a record line by line, each failure naming its line.
class Reader {
public:
    // Keeps only a view of the record, and the lines it returns are views too, so the text must
    // outlive them all.
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    std::size_t position() const { return pos_; }

    // line_ counts the lines already taken, so this names the line just read; next() adds one when
    // it complains of a line it could not finish.
    RecordError error(const std::string& what) const {
        return RecordError("line " + std::to_string(line_) + ": " + what);
    }

    // The next line without its newline; a last line without one means the file was cut short.
    std::string_view next() {
        if (atEnd()) throw RecordError("the record is truncated: it ends after line " + std::to_string(line_));
        const std::size_t nl = text_.find('\n', pos_);
        if (nl == std::string_view::npos) throw RecordError("the record is truncated: line " + std::to_string(line_ + 1) + " has no end");
        const std::string_view l = text_.substr(pos_, nl - pos_);
        pos_ = nl + 1;
        ++line_;
        return l;
    }
    // `count` raw bytes and the newline after them.
    std::string_view bytes(std::size_t count) {
        // The first test guards the second: the sizes are unsigned, and the subtraction would wrap
        // if count were larger than what is left. The second asks for one more byte, the closing
        // newline.
        if (count > text_.size() - pos_ || text_.size() - pos_ - count < 1) throw RecordError("the record is truncated inside line " + std::to_string(line_));
        const std::string_view b = text_.substr(pos_, count);
        pos_ += count;
        if (text_[pos_] != '\n') throw error("the platform config does not end where its size says");
        ++pos_;
        // The raw bytes may span lines, so their newlines are counted to keep later errors on the
        // right line: a config with two newlines inside moves the count on by three.
        for (const char c : b) line_ += c == '\n';
        ++line_;
        return b;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 0;
};

// A line split into its first words and the text after them.
struct Words {
    std::vector<std::string_view> words;
    std::string_view rest;  // after `count` words and one space; empty when there is none
};
// Takes up to count words and leaves what follows untouched, spaces included: "5 my key" with a
// count of 1 gives the word "5" and the rest "my key". With a count of 0 the whole line is the
// rest. A line with too few words returns fewer, so callers check the number they got. Two spaces
// in a row make an empty word.
Words split(std::string_view line, std::size_t count) {
    Words w;
    std::size_t pos = 0;
    while (w.words.size() < count && pos <= line.size()) {
        const std::size_t space = line.find(' ', pos);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        w.words.push_back(line.substr(pos, end - pos));
        pos = end + 1;
        if (space == std::string_view::npos) {
            pos = line.size() + 1;
            break;
        }
    }
    if (pos <= line.size()) w.rest = line.substr(pos);
    return w;
}

// Holds the text in two ways: in_ walks it line by line, while text_ stays whole for the check of
// the end line, which happens before the walk begins. The first problem found throws a
// RecordError, so no partly read record gets out.
class Parser {
public:
    explicit Parser(std::string_view text) : in_(text), text_(text) {}

    RunRecord parse() {
        // The newline is part of the comparison, so a first line that merely starts with the magic
        // text, such as "outpost-record 10", is refused. It also proves the text is not empty,
        // which the call to back() below needs.
        if (text_.substr(0, std::min(text_.size(), kMagic.size() + 1)) != std::string(kMagic) + "\n")
            throw RecordError("not an outpost record: its first line is not \"" + std::string(kMagic) + "\"");
        // The end line vouches for every byte before it, so a damaged record is told apart from a bad one.
        if (text_.back() != '\n') throw RecordError("the record is truncated: its last line has no end");
        // Looks for the newline that closes the line before the last, starting just ahead of the
        // final one. If the record is nothing but its first line, rfind gives npos, and adding 1
        // wraps to 0, so that line is taken as the last and fails the test for "end".
        const std::size_t lastStart = text_.rfind('\n', text_.size() - 2) + 1;
        const std::string_view last = text_.substr(lastStart, text_.size() - 1 - lastStart);
        const Words end = split(last, 3);
        if (end.words.size() != 3 || end.words[0] != "end" || !end.rest.empty())
            throw RecordError("the record is truncated: it has no end line");
        // Covers the bytes up to the start of the end line, which is just what the writer had
        // hashed when it wrote that line.
        if (end.words[2] != hex(fnv(kFnvStart, text_.substr(0, lastStart))))
            throw RecordError("the record is corrupt: its checksum does not match what it holds");
        // Steps over the magic line, which was compared above.
        in_.next();
        RunRecord r;
        r.start.build = word(in_.next(), "build");
        r.start.content = word(in_.next(), "content");
        r.start.seed = static_cast<std::uint64_t>(whole(word(in_.next(), "seed"), 0, INT64_MAX));
        // An empty scene is allowed, so this line may stop right after "scene ".
        r.start.scene = name(field(in_.next(), "scene", true));
        const Words screen = split(field(in_.next(), "screen"), 2);
        if (screen.words.size() != 2 || !screen.rest.empty()) throw in_.error("screen takes a width and a height");
        r.start.screenWidth = static_cast<int>(whole(screen.words[0], 1, 100000));
        r.start.screenHeight = static_cast<int>(whole(screen.words[1], 1, 100000));
        const std::string_view platform = word(in_.next(), "platform");
        // The word is the config's size in bytes. The config follows raw and not escaped, so it
        // may hold any line, even "begin", without ending the header.
        if (platform != "none")
            r.start.platformConfig = std::string(in_.bytes(static_cast<std::size_t>(whole(platform, 0, engine::kMaxTextFileBytes))));
        r.start.saves = saves(in_.next());
        if (in_.next() != "begin") throw in_.error("the body of the record starts with \"begin\"");
        body(r);
        // The walk must arrive exactly at the end line that was checked at the start; anything
        // between the saves and that line is refused.
        if (in_.position() != lastStart) throw in_.error("the end saves are followed by the end line");
        if (whole(end.words[1], 0, INT64_MAX) != r.frames) throw RecordError("the record is corrupt: its end line counts other frames than it holds");
        return r;
    }

private:
    // What follows "NAME " on the line; `mayBeEmpty` lets it be nothing at all.
    std::string_view field(std::string_view line, std::string_view name, bool mayBeEmpty = false) {
        // The length is tested before the character after the name is read. "scene" without its
        // space fails even where an empty value is allowed.
        if (line.substr(0, name.size()) != name || line.size() <= name.size() || line[name.size()] != ' ' ||
            (!mayBeEmpty && line.size() == name.size() + 1))
            throw in_.error("expected \"" + std::string(name) + " ...\"");
        return line.substr(name.size() + 1);
    }
    std::string_view word(std::string_view line, std::string_view name) {
        const std::string_view v = field(line, name);
        if (v.empty() || v.find(' ') != std::string_view::npos) throw in_.error(std::string(name) + " takes one word");
        return v;
    }
    // Both bounds are included. Callers cast the result to narrower types on the strength of them,
    // so the bounds passed in must fit the type that receives the value.
    std::int64_t whole(std::string_view w, std::int64_t lo, std::int64_t hi) {
        const std::optional<std::int64_t> v = engine::parseInt64(w);
        if (!v || *v < lo || *v > hi)
            throw in_.error("\"" + engine::excerpt(w) + "\" is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return *v;
    }
    float number(std::string_view w) {
        float v = 0;
        // The whole word must be used up: "1p-1x" stops at the 'x' and is refused. from_chars also
        // accepts "inf" and "nan", so the finite test is what keeps those out of frame times and
        // positions.
        const auto [stop, error] = std::from_chars(w.data(), w.data() + w.size(), v, std::chars_format::hex);
        if (w.empty() || error != std::errc() || stop != w.data() + w.size() || !std::isfinite(v))
            throw in_.error("\"" + engine::excerpt(w) + "\" is not a number");
        return v;
    }
    std::string text(std::string_view w) {
        const std::optional<std::string> t = unescape(w);
        if (!t) throw in_.error("a bad escape in \"" + engine::excerpt(w) + "\"");
        return *t;
    }
    // A name the game may log as it is (an input, a scene): no control bytes, so no forged log lines.
    std::string name(std::string_view w) {
        std::string t = text(w);
        if (std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
            throw in_.error("a name with control bytes: \"" + engine::excerpt(t) + "\"");
        return t;
    }
    bool flag(std::string_view w) {
        if (w != "0" && w != "1") throw in_.error("expected 0 or 1, not \"" + engine::excerpt(w) + "\"");
        return w == "1";
    }
    // Turns a name back into the number a DeviceCall carries as its code. An unknown key or button
    // thus fails while the record is read, before a replay has started.
    template <class E>
    int named(std::optional<E> (*look)(std::string_view), std::string_view w, const char* what) {
        const std::optional<E> v = look(w);
        if (!v) throw in_.error("unknown " + std::string(what) + " \"" + engine::excerpt(w) + "\"");
        return static_cast<int>(*v);
    }

    // Takes the count line already read, because body() has to read it to learn that the body is
    // over. If a key stands there twice, the later value wins.
    std::map<std::string, int> saves(std::string_view countLine) {
        const std::int64_t count = whole(word(countLine, "saves"), 0, 1000000);
        std::map<std::string, int> out;
        for (std::int64_t i = 0; i < count; ++i) {
            const Words w = split(field(in_.next(), "s"), 1);
            if (w.words.size() != 1 || w.rest.empty()) throw in_.error("a save is \"s VALUE KEY\"");
            out[text(w.rest)] = static_cast<int>(whole(w.words[0], INT32_MIN, INT32_MAX));
        }
        return out;
    }

    // The exact shape of each input line.
    RunInput inputOf(std::string_view verb, std::string_view line) {
        using K = engine::DeviceCall::Kind;
        // The flag rest says whether free text must follow the n words. The comparison is true
        // when text is wanted but missing, and when it is there but not wanted: "press" alone is
        // refused, and so is "scroll 1p+0 x".
        auto args = [&](std::size_t n, bool rest) {
            Words w = split(line.size() > verb.size() ? line.substr(verb.size() + 1) : std::string_view(), n);
            if (w.words.size() != n || w.rest.empty() == rest) throw in_.error("wrong arguments for " + std::string(verb));
            return w;
        };
        engine::DeviceCall c;
        if (verb == "key") {
            const Words w = args(2, false);
            // The braces fill kind, code, pad, down, value and name in that order, here and in the
            // branches below.
            c = {K::Key, named(&engine::keyFromName, w.words[0], "key"), 0, flag(w.words[1]), {}, {}};
        } else if (verb == "pad") {
            const Words w = args(3, false);
            c = {K::PadButton, named(&engine::padButtonFromName, w.words[1], "pad button"),
                 static_cast<int>(whole(w.words[0], 1, engine::kPadCount)), flag(w.words[2]), {}, {}};
        } else if (verb == "pad-axis") {
            const Words w = args(3, false);
            c = {K::PadAxis, named(&engine::padAxisFromName, w.words[1], "pad axis"),
                 static_cast<int>(whole(w.words[0], 1, engine::kPadCount)), false, {number(w.words[2]), 0}, {}};
        } else if (verb == "scroll") {
            c = {K::Scroll, 0, 0, false, {number(args(1, false).words[0]), 0}, {}};
        } else if (verb == "pointer") {
            const Words w = args(4, false);
            const K kind = w.words[0] == "down" ? K::PointerDown : w.words[0] == "up" ? K::PointerUp : K::PointerMove;
            // Any word but "down" and "up" has become a move by now, so the word is looked at once
            // more: "hover" gets this far and is refused.
            if (kind == K::PointerMove && w.words[0] != "move") throw in_.error("pointer takes down, move or up");
            c = {kind, static_cast<int>(whole(w.words[1], 0, INT32_MAX)), 0, false, {number(w.words[2]), number(w.words[3])}, {}};
        } else if (verb == "press" || verb == "release") {
            c = {verb == "press" ? K::Press : K::Release, 0, 0, verb == "press", {}, name(args(0, true).rest)};
        } else if (verb == "axis") {
            const Words w = args(1, true);
            c = {K::Axis, 0, 0, false, {number(w.words[0]), 0}, name(w.rest)};
        } else if (verb == "click") {
            const Words w = args(1, true);
            // The name goes through text() and not name(), so control bytes are allowed in it.
            // RunReplayer compares it with the object's name and quotes it through
            // engine::excerpt.
            return ClickInput{static_cast<std::size_t>(whole(w.words[0], 0, INT32_MAX)), text(w.rest)};
        } else if (verb == "close-ad") {
            // Called only for its check that no argument follows; there is nothing to keep.
            args(0, false);
            return CloseAdvertisementInput{};
        } else if (verb == "set") {
            const Words w = args(1, true);
            return StoreInput{text(w.rest), static_cast<int>(whole(w.words[0], INT32_MIN, INT32_MAX))};
        } else if (verb == "screen") {
            const Words w = args(2, false);
            return ScreenInput{static_cast<int>(whole(w.words[0], 1, 100000)), static_cast<int>(whole(w.words[1], 1, 100000))};
        } else {
            throw in_.error("unknown line \"" + engine::excerpt(line) + "\"");
        }
        return c;
    }

    // Steps and checks up to the end saves, which close the body.
    void body(RunRecord& r) {
        // The frame time stays in force until the next "dt" line, while pending gathers inputs for
        // the next "f" line. The lines "dt", "key" and "f 120" thus make one step with one input
        // and 120 frames.
        std::optional<float> dt;
        std::vector<RunInput> pending;
        for (;;) {
            const std::string_view line = in_.next();
            const std::string_view verb = line.substr(0, line.find(' '));
            if (verb == "end") throw in_.error("the saves at the end are missing");
            if (verb == "saves") {
                r.endSaves = saves(line);
                // Inputs are attached to the frames after them, so any still waiting here would
                // have no step to belong to.
                if (!pending.empty()) throw in_.error("inputs after the last frame");
                return;
            }
            if (verb == "dt") {
                const float v = number(word(line, "dt"));
                if (v < 0 || v > 1) throw in_.error("a frame time is from 0 to 1 second");
                dt = v;
            } else if (verb == "f") {
                if (!dt) throw in_.error("frames before any frame time");
                const std::int64_t n = whole(word(line, "f"), 1, INT32_MAX);
                r.steps.push_back({std::move(pending), *dt, n});
                // A moved-from vector is valid but its contents are unspecified, so it is emptied
                // before the next inputs go in.
                pending.clear();
                r.frames += n;
            } else if (verb == "check") {
                const Words w = split(field(line, "check"), 5);
                if (w.words.size() != 5 || !w.rest.empty()) throw in_.error("a check has five numbers");
                const Checkpoint c{whole(w.words[0], 1, INT64_MAX), hexNumber(w.words[1]), hexNumber(w.words[2]),
                                   hexNumber(w.words[3]), hexNumber(w.words[4])};
                // The frame must equal the count so far, with no input waiting, and lie past the
                // previous check. RunReplayer looks only at its next checkpoint, so one out of
                // order would keep the later ones from ever being compared.
                if (c.frame != r.frames || !pending.empty() || (!r.checkpoints.empty() && r.checkpoints.back().frame >= c.frame))
                    throw in_.error("a check belongs right after the frame it names");
                r.checkpoints.push_back(c);
            } else {
                pending.push_back(inputOf(verb, line));
            }
        }
    }

    // Reads what hex() writes. A value beyond 64 bits gives an error code, and a stray character
    // leaves the stop short of the end; both are refused.
    std::uint64_t hexNumber(std::string_view w) {
        std::uint64_t v = 0;
        const auto [stop, error] = std::from_chars(w.data(), w.data() + w.size(), v, 16);
        if (w.empty() || error != std::errc() || stop != w.data() + w.size()) throw in_.error("\"" + engine::excerpt(w) + "\" is not a hex number");
        return v;
    }

    Reader in_;
    std::string_view text_;
};

}  // namespace

Checkpoint checkpointOf(engine::World& world, std::int64_t frames, std::uint64_t logEntries) {
    Checkpoint c;
    c.frame = frames;
    c.random = world.random().peek();
    c.objects = world.objectCount();
    c.logEntries = logEntries;
    std::uint64_t h = kFnvStart;
    world.forEachObject(
        [&](engine::GameObject& g) {
            const engine::Vector3 p = g.transform().position();
            for (const float f : {p.x, p.y, p.z}) h = fnvValue(h, std::bit_cast<std::uint32_t>(f));
        },
        true);
    c.placement = h;
    return c;
}

// Writes the whole header at once, in the order Parser::parse reads it; the two sequences must
// stay in step.
RecordWriter::RecordWriter(std::ostream& out, const RunStart& s) : out_(out), checksum_(kFnvStart) {
    line(std::string(kMagic));
    line("build " + s.build);
    line("content " + s.content);
    line("seed " + std::to_string(s.seed));
    line("scene " + engine::escaped(s.scene));
    line("screen " + std::to_string(s.screenWidth) + " " + std::to_string(s.screenHeight));
    // The size counts the config alone. The newline that line() adds after it is the one
    // Reader::bytes expects there.
    if (s.platformConfig) line("platform " + std::to_string(s.platformConfig->size()) + "\n" + *s.platformConfig);
    else line("platform none");
    // savesLines already ends in a newline and line() would add a second, so the text goes out
    // directly and the checksum is extended by hand.
    const std::string saves = savesLines(s.saves);
    checksum_ = fnv(checksum_, saves);
    out_ << saves;
    line("begin");
}

// The newline is hashed along with the text, since the parser hashes the raw bytes of the record.
// A write that skipped this without extending the checksum would make the record unreadable.
void RecordWriter::line(const std::string& text) {
    checksum_ = fnv(fnv(checksum_, text), "\n");
    out_ << text << '\n';
}

// Writes the frames counted so far as one line. It has to run before any other body line goes out,
// or that line would land ahead of frames that came before it.
void RecordWriter::flushFrames() {
    if (pendingFrames_ == 0) return;
    line("f " + std::to_string(pendingFrames_));
    pendingFrames_ = 0;
}

// Held as text until the next frame(), which writes it ahead of that frame. Inputs that no frame
// follows are not written, in keeping with the parser, which refuses them.
void RecordWriter::input(const RunInput& in) { inputs_.push_back(inputLine(in)); }

// Frames are only counted while nothing changes. Three frames of one length, a key and two more
// frames come out as "dt", "f 3", "key" and "f 2", the last written by the next flush.
void RecordWriter::frame(float dt) {
    if (!inputs_.empty()) {
        flushFrames();
        for (const std::string& in : inputs_) line(in);
        inputs_.clear();
    }
    // Compared by bits, because the bits are what a replay must step: 0.0 and -0.0 are equal as
    // floats but differ as text.
    if (!dt_ || std::bit_cast<std::uint32_t>(*dt_) != std::bit_cast<std::uint32_t>(dt)) {
        flushFrames();
        line("dt " + floatText(dt));
        dt_ = dt;
    }
    // One line holds at most a 32-bit count of frames.
    if (pendingFrames_ == INT32_MAX) flushFrames();
    ++pendingFrames_;
    ++frames_;
}

// The flush makes the frames on file add up to c.frame, which the parser demands. Inputs already
// waiting stay queued and come after the check.
void RecordWriter::checkpoint(const Checkpoint& c) {
    flushFrames();
    line("check " + std::to_string(c.frame) + " " + hex(c.random) + " " + hex(c.objects) + " " + hex(c.logEntries) + " " +
         hex(c.placement));
}

// The end line itself is not hashed, as it carries the result. Its frame total lets the parser
// confirm that the "f" lines add up.
void RecordWriter::finish(const std::map<std::string, int>& endSaves) {
    flushFrames();
    const std::string saves = savesLines(endSaves);
    checksum_ = fnv(checksum_, saves);
    out_ << saves << "end " << frames_ << " " << hex(checksum_) << "\n" << std::flush;
}

RunRecord parseRecord(std::string_view text) { return Parser(text).parse(); }

RunRecord readRecord(const fs::path& file) {
    std::string text, why;
    std::error_code ec;
    // A missing file passes this test and is left to readFileBounded, whose text says why it
    // failed. A directory, pipe or device is refused before it is opened.
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) throw RecordError("the record " + file.string() + " is not a plain file");
    if (!engine::readFileBounded(file, kMaxRecordBytes, text, why)) throw RecordError("the record " + file.string() + " " + why);
    try {
        return parseRecord(text);
    } catch (const RecordError& e) {
        // The parser knows only line numbers, so the file's name is added here.
        throw RecordError("the record " + file.string() + ": " + e.what());
    }
}

// Prefers the build ID the linker left in the executable, read from the running program's own
// memory. Without one it hashes the executable's file, marking the result with "file-" so the two
// kinds cannot be confused, and falls back to "unknown" when that file cannot be read.
std::string buildIdentity() {
    std::string id;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            // The first entry is the executable itself.
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE) continue;
                // Segment addresses are relative to where the program was loaded, so the load
                // address is added to get one that can be read.
                const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
                const unsigned char* end = p + ph.p_memsz;
                while (p + sizeof(ElfW(Nhdr)) <= end) {
                    ElfW(Nhdr) note;
                    std::memcpy(&note, p, sizeof note);
                    const unsigned char* name = p + sizeof note;
                    // Name and descriptor are each padded to a multiple of four bytes: a size of 4
                    // stays 4, while 5 becomes 8.
                    const unsigned char* desc = name + ((note.n_namesz + 3) & ~3u);
                    if (desc + note.n_descsz > end) break;
                    // The name size counts the terminating zero, so "GNU" has 4, and memcmp
                    // compares that zero too.
                    if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                        std::string& s = *static_cast<std::string*>(out);
                        static constexpr char digits[] = "0123456789abcdef";
                        for (std::uint32_t k = 0; k < note.n_descsz; ++k) {
                            // The upper half of the byte comes first, so 0x3f is written as "3f".
                            s += digits[desc[k] >> 4];
                            s += digits[desc[k] & 15];
                        }
                        return 1;
                    }
                    p = desc + ((note.n_descsz + 3) & ~3u);
                }
            }
            // A nonzero result ends the walk after the first entry, so a shared library's build ID
            // is never taken for the program's.
            return 1;
        },
        &id);
    if (!id.empty()) return id;
    std::string bytes, why;
    if (!engine::readFileBounded("/proc/self/exe", std::size_t{1} << 31, bytes, why)) return "unknown";
    return "file-" + hex(fnv(kFnvStart, bytes));
}

// Hashes the relative path and the bytes of the regular files found under root, so a renamed file
// changes the result just as an edited one does.
std::string contentHash(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), root, ec));
    }
    // A directory lists its files in no fixed order; without the sort the same content could give
    // different hashes on two machines.
    std::sort(files.begin(), files.end());
    std::uint64_t h = kFnvStart;
    for (const fs::path& f : files) {
        std::string bytes, why;
        // The file still counts, by its path and this text, instead of dropping out of the hash.
        if (!engine::readFileBounded(root / f, kMaxRecordBytes, bytes, why)) bytes = "unreadable";
        // From the inside out: the path, a zero as separator, the bytes, then their length. The
        // separators keep a file "a" holding "bc" apart from a file "ab" holding "c".
        h = fnvValue(fnv(fnvValue(fnv(h, f.generic_string()), 0), bytes), bytes.size());
    }
    return hex(h);
}

}  // namespace desktop

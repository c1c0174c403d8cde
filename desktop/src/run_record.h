#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input_system.h"

namespace desktop {

// A record that cannot be replayed: unreadable, truncated, corrupt, or made by another build or
// with other content. The text says which, and where.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The outside inputs of a run that do not pass through the input system.
struct ClickInput {
    std::size_t object = 0;  // its place among every object, inactive too, in hierarchy order
    std::string name;        // what that object was called, so a replay that went astray says so
    bool operator==(const ClickInput&) const = default;
};
struct CloseAdvertisementInput {
    bool operator==(const CloseAdvertisementInput&) const = default;
};
struct StoreInput {
    std::string key;
    int value = 0;
    bool operator==(const StoreInput&) const = default;
};
struct ScreenInput {
    int width = 0, height = 0;
    bool operator==(const ScreenInput&) const = default;
};
using RunInput = std::variant<engine::DeviceCall, ClickInput, CloseAdvertisementInput, StoreInput, ScreenInput>;

// What the world looked like after a frame; a replay that shows otherwise has gone another way.
struct Checkpoint {
    std::int64_t frame = 0;      // frames run so far
    std::uint64_t random = 0;    // the world's next random draw
    std::uint64_t objects = 0;
    std::uint64_t logEntries = 0;
    std::uint64_t placement = 0;  // a hash of every object's position
    bool operator==(const Checkpoint&) const = default;
};
// After `frames` frames of a run that has logged `logEntries` entries (the world's log keeps only the
// latest ones).
Checkpoint checkpointOf(engine::World& world, std::int64_t frames, std::uint64_t logEntries);

// How a run began: everything besides its inputs that decides what happens in it.
struct RunStart {
    std::string build;    // the executable's build id
    std::string content;  // the hash of the content folder
    std::uint64_t seed = 1;
    std::string scene;    // as --scene gave it; empty: build index 0
    int screenWidth = 1280, screenHeight = 720;
    std::optional<std::string> platformConfig;  // the stand-in's config text; none: no Java side
    std::map<std::string, int> saves;           // the store as the first scene loads
    bool operator==(const RunStart&) const = default;
};

// Inputs made between two frames, then `frames` frames of `dt` each with nothing between them.
struct RunStep {
    std::vector<RunInput> inputs;
    float dt = 0;
    std::int64_t frames = 0;
    bool operator==(const RunStep&) const = default;
};

struct RunRecord {
    RunStart start;
    std::vector<RunStep> steps;
    std::vector<Checkpoint> checkpoints;  // by frame, rising
    std::map<std::string, int> endSaves;
    std::int64_t frames = 0;
};

// Writes a record as the run goes (a run cut short leaves a truncated file, which replays refuse).
// The format is text, one item a line; README.md describes it. Inputs are written with the frame
// they precede, so those made after the last frame, which cannot matter, are left out.
class RecordWriter {
public:
    RecordWriter(std::ostream& out, const RunStart& start);
    void input(const RunInput& in);
    void frame(float dt);
    void checkpoint(const Checkpoint& c);
    void finish(const std::map<std::string, int>& endSaves);
    std::int64_t frames() const { return frames_; }

private:
    void line(const std::string& text);
    void flushFrames();

    std::ostream& out_;
    std::uint64_t checksum_;
    std::vector<std::string> inputs_;
    std::optional<float> dt_;
    std::int64_t pendingFrames_ = 0;
    std::int64_t frames_ = 0;
};

// Reads a whole record. Throws RecordError naming the line for anything malformed, and for a file
// cut short or changed after it was written.
RunRecord parseRecord(std::string_view text);
// Reads a record file; throws RecordError also when it cannot be read or is not a plain file.
RunRecord readRecord(const std::filesystem::path& file);

// The running executable's GNU build id in hex (a hash of the file when it has none).
std::string buildIdentity();
// A hash over the names and bytes of every file under the content folder.
std::string contentHash(const std::filesystem::path& root);

}  // namespace desktop

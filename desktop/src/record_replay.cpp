/*
 * Records the outside inputs and frame times of a run while it is played, and later drives a world
 * from such a record. Both sides keep outside input apart from what the game causes itself: the
 * recorder stops listening during a tick or a handed-in input, and the replayer lifts its hold on
 * the devices for the same stretches. Both count log entries from their own construction and take
 * the same kind of checkpoint, so a replay that drifts is caught at the next recorded check.
 */
#include "desktop/src/record_replay.h"

#include <sstream>

#include "desktop/standin/standin.h"
#include "engine/core/text_input.h"
#include "engine/input/input_system.h"
#include "engine/platform/key_value_store.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/ui_system.h"

namespace desktop {
namespace {

// Frames between two checks of the world.
constexpr std::int64_t kCheckEvery = 60;

std::string savesText(const std::map<std::string, int>& saves) {
    std::string out;
    for (const auto& [key, value] : saves) out += std::string(out.empty() ? "" : ", ") + engine::excerpt(key) + "=" + std::to_string(value);
    return out.empty() ? "none" : out;
}

}  // namespace

// The object must belong to this world: 0 is the answer for the first object and also for one the
// walk does not meet.
std::size_t objectIndexOf(const engine::World& world, const engine::GameObject& object) {
    std::size_t i = 0, found = 0;
    world.forEachObject(
        [&](engine::GameObject& g) {
            if (&g == &object) found = i;
            ++i;
        },
        true);
    return found;
}

// Has to walk in the same order and with the same flag as objectIndexOf, or the indices kept in a
// record would point at other objects. An index past the last object gives null.
engine::GameObject* objectAt(const engine::World& world, std::size_t index) {
    std::size_t i = 0;
    engine::GameObject* found = nullptr;
    world.forEachObject(
        [&](engine::GameObject& g) {
            if (i++ == index) found = &g;
        },
        true);
    return found;
}

// The sink owns a share of the counter, so it can go on counting after the recorder or replayer
// that reads it is gone.
std::shared_ptr<std::uint64_t> countLogEntries(engine::World& world) {
    auto count = std::make_shared<std::uint64_t>(0);
    world.log().addSink([count](const engine::LogEntry&) { ++*count; });
    return count;
}

// ---- recording -----------------------------------------------------------------------------------

RunRecorder::RunRecorder(engine::World& world, std::ofstream file, const RunStart& start)
    : world_(world), file_(std::move(file)), writer_(file_, start), logged_(countLogEntries(world)) {
    world_.service<engine::InputSystem>().setDeviceListener([this](const engine::DeviceCall& c) {
        if (listening_) writer_.input(c);
    });
}

// The listener holds this object's address, so it is taken off before the members it uses are
// destroyed.
RunRecorder::~RunRecorder() { world_.service<engine::InputSystem>().setDeviceListener({}); }

// The writer is told of the frame before the tick, which puts the inputs queued since the last
// frame ahead of the frame that first sees them.
void RunRecorder::frame(float dt, const std::function<void()>& tick) {
    writer_.frame(dt);
    listening_ = false;
    tick();
    listening_ = true;
    if (writer_.frames() % kCheckEvery == 0) writer_.checkpoint(checkpointOf(world_, writer_.frames(), *logged_));
}

// Closing pushes out what the stream still buffers, so a full disk may show only now; the failure
// state also keeps errors from earlier writes.
bool RunRecorder::finish(const std::map<std::string, int>& saves) {
    writer_.finish(saves);
    file_.close();
    return !file_.fail();
}

// ---- replaying -----------------------------------------------------------------------------------

RunReplayer::RunReplayer(engine::World& world, const RunRecord& record)
    : world_(world), record_(record), logged_(countLogEntries(world)) {
    world_.service<engine::InputSystem>().holdDevices(true);
}

RunReplayer::~RunReplayer() { world_.service<engine::InputSystem>().holdDevices(false); }

// Returns a message only for a click whose recorded index now holds no object or one of another
// name; clicking it anyway would steer the replay somewhere else.
std::optional<std::string> RunReplayer::make(const RunInput& in) {
    struct Make {
        RunReplayer& r;
        std::optional<std::string> operator()(const engine::DeviceCall& c) const {
            r.world_.service<engine::InputSystem>().replay(c);
            return std::nullopt;
        }
        std::optional<std::string> operator()(const ClickInput& c) const {
            engine::GameObject* g = objectAt(r.world_, c.object);
            if (!g || g->name() != c.name)
                return "the record clicks " + engine::excerpt(c.name) + " (object " + std::to_string(c.object) + ") but the replay has " +
                       (g ? engine::excerpt(g->name()) : std::string("no such object")) + " there";
            r.world_.service<engine::UISystem>().clickButton(*g);
            return std::nullopt;
        }
        std::optional<std::string> operator()(const CloseAdvertisementInput&) const {
            closeAdvertisement(r.world_);
            return std::nullopt;
        }
        std::optional<std::string> operator()(const StoreInput& s) const {
            engine::platformServices(r.world_).store().setInt(s.key, s.value);
            return std::nullopt;
        }
        std::optional<std::string> operator()(const ScreenInput& s) const {
            r.world_.setScreenSize(s.width, s.height);
            return std::nullopt;
        }
    };
    // What a click sets off inside the game is the game's own doing, as it was in the run.
    engine::InputSystem& input = world_.service<engine::InputSystem>();
    const bool device = std::holds_alternative<engine::DeviceCall>(in);
    if (!device) input.holdDevices(false);
    std::optional<std::string> astray = std::visit(Make{*this}, in);
    if (!device) input.holdDevices(true);
    return astray;
}

// Call only while done() is false, since the next step is indexed without a check. A step's inputs
// are made once, before its first frame: a step of 120 frames with one key makes the key call once
// and then ticks 120 times.
std::optional<std::string> RunReplayer::frame() {
    const RunStep& step = record_.steps[step_];
    if (frameInStep_ == 0) {
        for (const RunInput& in : step.inputs) {
            if (auto astray = make(in)) return "before frame " + std::to_string(framesRun_ + 1) + ": " + *astray;
        }
    }
    engine::InputSystem& input = world_.service<engine::InputSystem>();
    // What the game presses by itself during a frame is its own, as it was in the run.
    input.holdDevices(false);
    world_.tick(step.dt);
    input.holdDevices(true);
    ++framesRun_;
    // The parser admits only steps of at least one frame, so the counter meets step.frames
    // exactly.
    if (++frameInStep_ == step.frames) {
        ++step_;
        frameInStep_ = 0;
    }
    // One cursor is enough because checkpoints come in rising frame order: a check for frame 60 is
    // compared right after the 60th tick.
    if (nextCheck_ < record_.checkpoints.size() && record_.checkpoints[nextCheck_].frame == framesRun_) {
        const Checkpoint& want = record_.checkpoints[nextCheck_++];
        const Checkpoint got = checkpointOf(world_, framesRun_, *logged_);
        if (got != want) {
            std::ostringstream why;
            why << "after frame " << framesRun_ << " the world differs from the recorded run:";
            if (got.random != want.random) why << " other random draws;";
            if (got.objects != want.objects) why << " " << got.objects << " objects, not " << want.objects << ";";
            if (got.logEntries != want.logEntries) why << " " << got.logEntries << " log entries, not " << want.logEntries << ";";
            if (got.placement != want.placement) why << " objects stand elsewhere;";
            std::string text = why.str();
            // Drops the semicolon that closes the last clause.
            text.pop_back();
            return text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> RunReplayer::compareEnd(const std::map<std::string, int>& saves) const {
    if (saves == record_.endSaves) return std::nullopt;
    return "the saves end as " + savesText(saves) + ", not as recorded: " + savesText(record_.endSaves);
}

}  // namespace desktop

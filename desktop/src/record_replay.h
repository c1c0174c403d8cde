#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/src/run_record.h"
#include "engine/core/world.h"

namespace desktop {

// An object's place among every object of the world, inactive ones too, in hierarchy order: the
// same object in a run and in its replay.
std::size_t objectIndexOf(const engine::World& world, const engine::GameObject& object);
engine::GameObject* objectAt(const engine::World& world, std::size_t index);

// Entries logged from now on (the log keeps only the latest, and what came before the record began
// differs between a window and a headless run).
std::shared_ptr<std::uint64_t> countLogEntries(engine::World& world);

// Records a run as it goes. What reaches the world from outside between frames is kept: every call
// of a device, a script or a helper on the input system, and the clicks, advertisement closes,
// store writes and screen sizes handed to it through act(). What the game does by itself (inside a
// frame, or set off by one of those inputs) it does again in the replay, so it is not kept.
class RunRecorder {
public:
    RunRecorder(engine::World& world, std::ofstream file, const RunStart& start);
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // Keeps an outside input and makes it; returns what `make` returns.
    template <class Make>
    auto act(const RunInput& in, Make&& make) {
        writer_.input(in);
        listening_ = false;
        struct Resume {
            bool& flag;
            ~Resume() { flag = true; }
        } resume{listening_};
        return make();
    }
    // Runs one frame of `dt`; a check of the world follows every second of frames.
    void frame(float dt, const std::function<void()>& tick);
    // Closes the record with the saves the run ends with; false when the file could not be written.
    bool finish(const std::map<std::string, int>& saves);

private:
    engine::World& world_;
    std::ofstream file_;
    RecordWriter writer_;
    bool listening_ = true;
    std::shared_ptr<std::uint64_t> logged_;
};

// Feeds a record's inputs to the world frame by frame and checks that the world goes the same way.
class RunReplayer {
public:
    // Holds the world's devices, so that only the record drives the input.
    RunReplayer(engine::World& world, const RunRecord& record);
    ~RunReplayer();
    RunReplayer(const RunReplayer&) = delete;
    RunReplayer& operator=(const RunReplayer&) = delete;

    bool done() const { return framesRun_ >= record_.frames; }
    std::int64_t framesRun() const { return framesRun_; }
    // Makes the inputs due before the next frame, then runs it. Returns what went differently from
    // the recorded run, if anything did.
    std::optional<std::string> frame();
    // What differs between the saves the run ended with and these.
    std::optional<std::string> compareEnd(const std::map<std::string, int>& saves) const;

private:
    std::optional<std::string> make(const RunInput& in);

    engine::World& world_;
    const RunRecord& record_;
    std::size_t step_ = 0;
    std::int64_t frameInStep_ = 0;
    std::int64_t framesRun_ = 0;
    std::size_t nextCheck_ = 0;
    std::shared_ptr<std::uint64_t> logged_;
};

}  // namespace desktop

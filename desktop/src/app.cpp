/*
 * Runs one session of the game, from its options to an exit status. Setup has a fixed order: a
 * replay's record overrides options, then content, saves, platform bridge, input, window and
 * recorder are put in place, and only then is the first scene loaded. Each pass of the loop polls
 * the window, advances the world by one frame (directly, through the recorder or from the
 * replayer), lets the script, keyboard stick and bot act, and draws. After the loop come the
 * statistics, the last screenshot and the verdicts on script, record and replay.
 */
#include "desktop/src/app.h"

#include <SDL.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "desktop/src/keyboard_stick.h"
#include "desktop/src/record_replay.h"
#include "desktop/src/register_all.h"
#include "desktop/src/scene_renderer.h"
#include "desktop/src/script.h"
#include "desktop/src/sdl_devices.h"
#include "desktop/src/ui_renderer.h"
#include "desktop/src/window.h"
#include "desktop/standin/standin.h"
#include "engine/audio/audio_system.h"
#include "engine/content/content.h"
#include "engine/core/text_input.h"
#include "engine/input/input_system.h"
#include "engine/nav/navigation_world.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/key_value_store.h"
#include "engine/platform/platform_services.h"
#include "game/app/platform_message.h"
#include "game/data/settings.h"
#include "engine/ui/ui_system.h"
#include "game/autoplay/autoplay.h"

namespace desktop {
namespace {

// The choice a lobby would hand to the level: the first `count` players in, each the standard character.
void choosePlayers(engine::Content& content, int count) {
    PrPlayerSettings& players = content.asset<PrPlayerSettings>("settings/players");
    engine::GameObject& character = content.loadTemplate("characters/player");
    // The lists have four slots, so `count` must lie between 0 and 4. A count of 2 gives in, in,
    // out, out, with a character in the first two slots and null in the others.
    players.playersInGame.assign(4, false);
    players.selectedCharacters.assign(4, nullptr);
    for (int slot = 0; slot < count; ++slot) {
        players.playersInGame[slot] = true;
        players.selectedCharacters[slot] = &character;
    }
    players.finalPlayerCount = count;
}

bool loadFirstScene(engine::World& world, const Options& opts) {
    // No scene given means the first one, index 0. Otherwise an index, if the option was read as
    // one, wins over the name.
    if (opts.scene.empty()) return world.loadSceneNow(0);
    return opts.sceneIndex ? world.loadSceneNow(*opts.sceneIndex) : world.loadSceneNow(opts.scene);
}

// What the engine's registries hold, and the memory the process keeps resident.
void printCensus(engine::World& world) {
    const engine::World::Census w = world.census();
    const auto* physics = world.findService<engine::PhysicsWorld>();
    const engine::PhysicsWorld::Census p = physics ? physics->census() : engine::PhysicsWorld::Census{};
    const auto* nav = world.findService<engine::NavigationWorld>();
    long pages = 0, resident = 0;
    // The second number in statm is the resident size in pages: 25,600 pages of 4,096 bytes print
    // as 100.0 MB. If the file cannot be read, the figure is 0.
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    std::printf("census %.0f s: objects %zu, components %zu, timed calls %zu, routines %zu, physics bodies %d, colliders %d, "
                "bullet objects %d, navigation agents %d, resident memory %.1f MB\n",
                world.time().realtimeSinceStartup, w.objects, w.components, w.timedCalls, w.routines, p.bodies, p.colliders,
                p.bulletObjects, nav ? nav->agentCount() : 0,
                static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0));
}

bool readScript(const std::string& file, std::vector<ScriptCommand>& out) {
    std::error_code ec;
    // On Linux an ifstream can open a folder and fail only when read, which would pass for an
    // empty script. With the error code, a path that does not exist counts as no folder and is
    // reported by the open below.
    if (std::filesystem::is_directory(file, ec)) {
        std::cerr << "outpost: the script " << file << " is a folder, not a file\n";
        return false;
    }
    std::ifstream in(file);
    if (!in) {
        std::cerr << "outpost: cannot read the script " << file << "\n";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        // `out` changes only when the whole text parses; a script with an error leaves it as it
        // was.
        out = parseScript(text.str());
    } catch (const ScriptError& e) {
        std::cerr << "outpost: " << file << ": " << e.what() << "\n";
        return false;
    }
    return true;
}

// The close button of a simulated advertisement, in window pixels from the top left.
struct CloseButton {
    float x0, y0, x1, y1;
    // Placed from the right edge: in a window 1280 wide it spans x 1080 to 1240 and y 30 to 84.
    // Drawing, mouse clicks and scripted presses all take the rectangle from here, so the visible
    // button and the one that answers stay the same.
    static CloseButton at(int width) {
        return {static_cast<float>(width) - 200, 30, static_cast<float>(width) - 40, 84};
    }
    bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// A simulated advertisement covers the whole window until it ends or its close button is pressed.
void drawAdvertisement(ImDrawList& list, ImFont* font, const ShownAdvertisement& ad, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    list.AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(12, 14, 20, 245));
    list.AddRectFilled(ImVec2(w * 0.2f, h * 0.3f), ImVec2(w * 0.8f, h * 0.7f), IM_COL32(40, 90, 170, 255), 12);
    const std::string title = "广告 Advertisement  #" + std::to_string(ad.msgId);
    list.AddText(font, 44, ImVec2(w * 0.2f + 40, h * 0.3f + 40), IM_COL32(255, 255, 255, 255), title.c_str());
    // Rounded up, so 0.3 s left still reads "1 s" and the count does not show 0 while time
    // remains.
    const std::string left = std::to_string(static_cast<int>(std::ceil(ad.secondsLeft))) + " s";
    list.AddText(font, 32, ImVec2(w * 0.2f + 40, h * 0.3f + 110), IM_COL32(220, 230, 255, 255), left.c_str());
    const CloseButton b = CloseButton::at(width);
    list.AddRectFilled(ImVec2(b.x0, b.y0), ImVec2(b.x1, b.y1), IM_COL32(200, 60, 60, 255), 8);
    list.AddText(font, 28, ImVec2(b.x0 + 22, b.y0 + 12), IM_COL32(255, 255, 255, 255), "关闭 Close");
}

// Everything drawn for one frame: the cameras, the canvases, then any advertisement over them.
struct Graphics {
    Window window;
    SceneRenderer scene;
    UIRenderer ui;
    SdlInput input;

    bool open(bool hidden, const std::filesystem::path& contentRoot, std::string& error) {
        // The order matters: the scene and UI renderers need the window's GL context. The chain
        // stops at the first step that fails, whose reason is then in `error`.
        return window.open("Outpost", 1280, 720, hidden, error) && scene.init(error) &&
               ui.init(window.sdl(), window.glContext(), contentRoot, error);
    }
    void draw(engine::World& world) {
        const int w = window.width(), h = window.height();
        scene.draw(world, w, h);
        const auto ad = shownAdvertisement(world);
        ui.draw(world, w, h, [&](ImDrawList& list) {
            if (ad) drawAdvertisement(list, ui.font(), *ad, w, h);
        });
    }
};

// The bot's hands on the window's devices: while a simulated advertisement has the screen, nothing
// the bot does reaches the game, as with a person's input in the window.
class WindowHands final : public autoplay::Hands {
public:
    WindowHands(engine::World& world, engine::InputSystem& input) : world_(world), hands_(input) {}
    void setAxis(const std::string& name, float value) override {
        if (open()) hands_.setAxis(name, value);
    }
    void setButton(const std::string& name, bool held) override {
        if (open()) hands_.setButton(name, held);
    }
    void tap(const std::string& name) override {
        if (open()) hands_.tap(name);
    }
    void tapKey(const std::string& key) override {
        if (open()) hands_.tapKey(key);
    }
    void pointerDown(int finger, engine::Vector2 at) override {
        if (open()) hands_.pointerDown(finger, at);
    }
    void pointerMove(int finger, engine::Vector2 at) override {
        if (open()) hands_.pointerMove(finger, at);
    }
    void pointerUp(int finger, engine::Vector2 at) override {
        if (open()) hands_.pointerUp(finger, at);
    }

private:
    // Asked anew at every call, so the bot has its hands back as soon as the advertisement is
    // gone.
    bool open() const { return !shownAdvertisement(world_); }
    engine::World& world_;
    autoplay::InputHands hands_;
};

}  // namespace

int runGame(const Options& given) {
    // A replay runs as its record says: these options come from the record.
    std::optional<RunRecord> replay;
    Options opts = given;
    if (!given.replayFile.empty()) {
        try {
            replay = readRecord(given.replayFile);
            // Seed and scene are replaced here because they are used early, for the world's random
            // numbers and the first load. The record's saves, platform config and screen size are
            // taken up further down, where each is set.
            opts.seed = replay->start.seed;
            setScene(opts, replay->start.scene);
        } catch (const std::exception& e) {
            std::cerr << "outpost: " << e.what() << "\n";
            return 2;
        }
    }
    std::vector<ScriptCommand> script;
    const bool scripted = !opts.scriptFile.empty();
    if (scripted && !readScript(opts.scriptFile, script)) return 2;
    bool wantsPictures = !opts.screenshotFile.empty();
    // One screenshot command anywhere in the script is enough to need a window, and it has to be
    // known now because the window is opened before the script runs.
    for (const ScriptCommand& c : script) wantsPictures = wantsPictures || c.verb == "screenshot";

    registerAllTypes();
    engine::World world;
    // Seeded before content or a scene can draw a number, so that the same seed gives the same
    // sequence from the start.
    world.random().seed(opts.seed);
    std::ofstream logFile;
    if (!opts.logFile.empty()) {
        logFile.open(opts.logFile);
        if (!logFile) {
            std::cerr << "outpost: cannot write the log file " << opts.logFile << "\n";
            return 2;
        }
    }
    world.log().setCapacity(20000);
    world.log().addSink([&](const engine::LogEntry& e) {
        const std::string line = std::to_string(e.frame) + " " + engine::logLevelName(e.level) + " " + e.text;
        std::cout << line << "\n";
        // Flushed line by line, so that the file holds everything logged so far if the process
        // dies.
        if (logFile) logFile << line << "\n" << std::flush;
    });

    engine::Content* content = nullptr;
    try {
        content = &engine::installContent(world, opts.contentDir.empty() ? engine::defaultContentRoot()
                                                                         : std::filesystem::path(opts.contentDir));
    } catch (const engine::ContentError& e) {
        std::cerr << "outpost: " << e.what() << "\n";
        return 1;
    }
    if (opts.players) choosePlayers(*content, *opts.players);
    RunStart start;
    // The content hash is worked out only for runs that record or replay; other runs are spared
    // it.
    if (replay || !opts.recordFile.empty()) {
        start.build = buildIdentity();
        start.content = contentHash(content->root());
        start.seed = opts.seed;
        start.scene = opts.scene;
    }
    // Build and content are compared before the saves are opened, so a refused replay leaves the
    // data folder untouched. Recorded input only leads to the same run when both the code and the
    // content are the same.
    if (replay && replay->start.build != start.build) {
        std::cerr << "outpost: the record " << opts.replayFile << " was made by another build of the game (build "
                  << engine::excerpt(replay->start.build) << "; this is build " << start.build << "): it cannot be replayed here\n";
        return 2;
    }
    if (replay && replay->start.content != start.content) {
        std::cerr << "outpost: the record " << opts.replayFile << " was made with other content than " << content->root().string()
                  << " (content " << engine::excerpt(replay->start.content) << ", here " << start.content << "): it cannot be replayed here\n";
        return 2;
    }
    // Saves, the Java-side stand-in and the remote switch address, before the first scene starts.
    engine::PlatformServices& platform = engine::platformServices(world);
    const std::filesystem::path dataDir = opts.dataDir.empty() ? engine::defaultDataDir() : std::filesystem::path(opts.dataDir);
    // Saves that silently lived in memory would be lost at the end of the session. A replay starts
    // from the record's saves: in memory, or in a data folder of its own, never over someone's saves.
    std::unique_ptr<engine::KeyValueStore> saves;
    if (!replay || !opts.dataDir.empty()) {
        saves = engine::SqliteStore::open(dataDir, world.log());
        if (!saves) {
            const auto& entries = world.log().entries();  // the store logged why
            // The store's own words are quoted only if the newest log entry is an error; otherwise
            // the message stands without a reason.
            const bool said = !entries.empty() && entries.back().level == engine::LogLevel::Error;
            std::cerr << "outpost: the data folder " << dataDir.string() << " cannot hold the saves"
                      << (said ? " (" + entries.back().text + ")" : std::string()) << "; give another one with --data-dir\n";
            return 1;
        }
        // The record's values are set key by key below, so a key left over from earlier saves
        // would survive and the replay would start from a different state.
        if (replay && !saves->entries().empty()) {
            std::cerr << "outpost: the data folder " << dataDir.string()
                      << " already holds saves; a replay starts from the record's own: give it a new folder\n";
            return 2;
        }
    } else {
        saves = std::make_unique<engine::MemoryStore>();
    }
    if (replay) {
        for (const auto& [key, value] : replay->start.saves) saves->setInt(key, value);
    } else {
        for (const auto& [key, value] : opts.storeValues) saves->setInt(key, value);
    }
    // Copied after the values from the options are written in, so a record carries them and its
    // replay needs no such options. It must also come before the store is moved away in the next
    // line.
    start.saves = saves->entries();
    platform.setStore(std::move(saves));
    try {
        if (replay) {
            // A record without a platform config is replayed with "none", the same setting that
            // leaves the field empty when recording.
            platform.setBridge(replay->start.platformConfig ? makeStandIn(world, StandInConfig::parse(*replay->start.platformConfig))
                                                            : makeStandIn(world, "none"));
        } else if (opts.javaSide) {
            platform.setBridge(opts.javaSide(world));
        } else {
            const std::filesystem::path config =
                opts.platform.empty() ? content->root() / "platform/default.json" : std::filesystem::path(opts.platform);
            if (config == "none") {
                platform.setBridge(makeStandIn(world, config));
            } else {
                // The string has to exist before its address is passed to the loader. It is made
                // only in this branch, so "none" and a bridge from `javaSide` leave the record
                // without a config.
                start.platformConfig.emplace();
                platform.setBridge(makeStandIn(world, StandInConfig::load(config, &*start.platformConfig)));
            }
        }
    } catch (const StandInConfigError& e) {
        std::cerr << "outpost: " << (replay ? "the platform config in the record " + opts.replayFile + ": " : std::string()) << e.what()
                  << "\n";
        return 2;
    }
    Zorvin::PlatformMessage::url = opts.remoteSwitchUrl;
    Zorvin::PlatformMessage::caFile = opts.caFile;

    engine::InputSystem& input = world.service<engine::InputSystem>();
    try {
        input.setMap(engine::loadInputMap(content->root() / "input.json"));
    } catch (const engine::InputMapError& e) {
        std::cerr << "outpost: " << e.what() << "\n";
        return 1;
    }

    // A window when playing, or a hidden one when a headless run takes pictures.
    std::unique_ptr<Graphics> gfx;
    if (!opts.headless || wantsPictures) {
        gfx = std::make_unique<Graphics>();
        std::string error;
        if (!gfx->open(opts.headless, content->root(), error)) {
            std::cerr << "outpost: " << error << "\n";
            return 1;
        }
        // Until a record says otherwise, the world's screen is as large as the window really came
        // out.
        world.setScreenSize(gfx->window.width(), gfx->window.height());
    }
    if (!opts.headless) {
        // Sound is optional: without a mixer the run goes on and only the log mentions it.
        // Headless runs do not try to open one.
        std::unique_ptr<SdlMixer> mixer = SdlMixer::open();
        if (!mixer) world.log().info("No sound output: sounds are not played");
        else if (mixer->dummy()) world.log().info("No sound device: sounds play into SDL's dummy audio output");
        if (mixer) world.service<engine::AudioSystem>().setMixer(std::move(mixer));
    }

    // Set after the window's own size so that it wins over it: recorded pointer positions only hit
    // the same things on a screen of the recorded size.
    if (replay) world.setScreenSize(replay->start.screenWidth, replay->start.screenHeight);
    start.screenWidth = world.screenWidth();
    start.screenHeight = world.screenHeight();
    std::unique_ptr<RunRecorder> recorder;
    if (!opts.recordFile.empty()) {
        // Opened before the run, so a path that cannot be written is reported at once and not
        // after a whole session has been played.
        std::ofstream file(opts.recordFile, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::cerr << "outpost: cannot write the record " << opts.recordFile << "\n";
            return 2;
        }
        // `start` is complete only here, with seed, scene, saves, platform config and screen size
        // all filled in, so the recorder must not be made any earlier.
        recorder = std::make_unique<RunRecorder>(world, std::move(file), start);
    }
    std::unique_ptr<RunReplayer> replayer;
    if (replay) replayer = std::make_unique<RunReplayer>(world, *replay);
    // An input from outside the world that does not pass through the input system: a record keeps it.
    auto outside = [&](const RunInput& in, auto&& make) { return recorder ? recorder->act(in, make) : make(); };
    // A pointer means nothing in another run, so the record gets the object's index and name. The
    // index tells apart objects that share a name.
    auto click = [&](engine::GameObject& g) {
        return outside(ClickInput{objectIndexOf(world, g), g.name()}, [&] { return world.service<engine::UISystem>().clickButton(g); });
    };
    auto closeAd = [&] { return outside(CloseAdvertisementInput{}, [&] { return closeAdvertisement(world); }); };

    // Objects that start with the scene may at once ask for the store, the bridge, the input map
    // or the screen size, so all of these are set by now.
    if (!loadFirstScene(world, opts)) return 1;

    ScriptDevices devices;
    devices.click = [&](engine::GameObject& g, std::string& why) {
        if (shownAdvertisement(world)) {
            why = "an advertisement covers the screen";
            return false;
        }
        // The log's length before the click shows whether the click itself wrote something. Only
        // then is the newest entry given as the reason, not some older, unrelated line.
        const std::size_t before = world.log().entries().size();
        if (click(g)) return true;
        why = world.log().entries().size() > before ? world.log().entries().back().text : "not clickable";
        return false;
    };
    devices.axis = [&](const std::string& name, float v) { return input.setAxis(name, v); };
    devices.button = [&](const std::string& name, bool down) { return down ? input.press(name) : input.release(name); };
    devices.tap = [&](const std::string& name) { return input.tap(name); };
    devices.key = [&](const std::string& name) {
        // An unknown key name returns false and presses nothing, so the script learns that its
        // command failed.
        const auto k = engine::keyFromName(name);
        if (k) input.tapKey(*k);
        return k.has_value();
    };
    devices.closeAdvertisement = closeAd;
    devices.pointer = [&](const std::string& phase, float x, float y) {
        // As in the window: while an advertisement shows, only its close button answers.
        if (shownAdvertisement(world)) {
            // Script positions count y upwards from the bottom and the button counts it downwards
            // from the top, so y is turned over: on a screen 720 high, y 670 becomes 49, inside
            // the button's 30 to 84. The world's size is used because a headless run may have no
            // window.
            if (phase == "down" && CloseButton::at(world.screenWidth()).contains(x, static_cast<float>(world.screenHeight() - 1) - y))
                closeAd();
            // A press that the advertisement swallows still counts as carried out: it is no
            // failure of the script.
            return true;
        }
        if (phase == "down") input.pointerDown(0, {x, y});
        else if (phase == "up") input.pointerUp(0, {x, y});
        else input.pointerMove(0, {x, y});
        return true;
    };
    devices.store = [&](const std::string& key, std::optional<int>& value) {
        engine::KeyValueStore& store = platform.store();
        // A missing key comes back as no value, so that a script can tell it from a stored 0.
        value = store.hasKey(key) ? std::optional<int>(store.getInt(key)) : std::nullopt;
        return true;
    };
    devices.setStore = [&](const std::string& key, int value) {
        // The write goes through the recorder when there is one, because the world alone would not
        // produce it again in a replay.
        return outside(StoreInput{key, value}, [&] {
            platform.store().setInt(key, value);
            return true;
        });
    };
    devices.screenshot = [&](const std::string& file, std::string& why) {
        if (!gfx) {
            why = "no window to draw in";
            return false;
        }
        // Drawn afresh, so that the picture shows the world as it is at this command and not the
        // last frame that was presented.
        gfx->draw(world);
        return writeScreenshot(gfx->window.width(), gfx->window.height(), file, why);
    };
    ScriptRunner runner(world, std::move(script), std::move(devices));
    // Commands that are due at the very start run before the first tick.
    runner.runDue();

    // Headless runs step a fixed frame time as fast as they can; a window follows the clock. Either way
    // --seconds counts the frame time the world has run, not frames. A replay runs the record's frames.
    const bool limited = opts.frames || opts.seconds || (!scripted && opts.headless);
    // The five seconds apply only to a headless run without a script and without limits of its
    // own. A windowed run without limits goes on until it is closed, and a scripted one until its
    // script is done.
    const double runSeconds = opts.seconds ? *opts.seconds : 5.0;
    auto runIsOver = [&](long frame) {
        // A replay ends with its record, whatever --frames or --seconds say.
        if (replayer) return replayer->done();
        if (opts.frames) return frame >= *opts.frames;
        // Half a frame of tolerance absorbs rounding in the summed time. With steps of 0.02 s and
        // 5 s to run, the test holds from 4.99 s on, so the run ends after 250 frames even if the
        // sum comes to 4.99999.
        return limited && world.time().realtimeSinceStartup + 0.5 * opts.fixedDt >= runSeconds;
    };
    world.stats().setEnabled(opts.stats);
    // Read after the first scene has loaded, so that the loading time does not go into the first
    // frame's step.
    Uint64 last = SDL_GetPerformanceCounter();
    Uint64 simulationTicks = 0, drawingTicks = 0;
    long drawCalls = 0;
    KeyboardStick stick;
    WindowHands botHands(world, input);
    // The bot's own numbers come from the run's seed, so a seed gives one run.
    std::optional<autoplay::Autoplay> bot;
    if (opts.autoplay) bot.emplace(world, botHands, opts.seed);
    long framesRun = 0;
    bool open = true;
    std::optional<std::string> astray;
    // The first census comes after one full interval, not at time zero.
    double nextCensus = opts.censusEvery.value_or(0);
    for (long frame = 0; open && !runIsOver(frame) && !world.quitRequested(); ++frame) {
        float dt = opts.fixedDt;
        if (gfx) {
            open = gfx->window.pollEvents([&](const SDL_Event& e) {
                // The UI renderer gets each event before the replay and advertisement checks
                // below, which keep events from the game only.
                gfx->ui.processEvent(e);
                if (replayer) return;  // the record drives the world; the window only shows it
                if (shownAdvertisement(world)) {
                    // The advertisement has the screen: only its close button answers.
                    if (e.type == SDL_MOUSEBUTTONDOWN && CloseButton::at(gfx->window.width())
                                                             .contains(static_cast<float>(e.button.x),
                                                                       static_cast<float>(e.button.y)))
                        closeAd();
                    return;
                }
                gfx->input.handle(e, input, gfx->window.height());
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    outside(ScreenInput{gfx->window.width(), gfx->window.height()}, [&] {
                        world.setScreenSize(gfx->window.width(), gfx->window.height());
                        return true;
                    });
            });
            if (!opts.headless && !opts.fixedDtGiven) {
                const Uint64 now = SDL_GetPerformanceCounter();
                // The step is capped at 0.1 s: after a stall of 3 s the world moves on by 0.1 s,
                // so the game falls behind the clock instead of taking one huge step.
                dt = std::min(0.1f, static_cast<float>(now - last) / static_cast<float>(SDL_GetPerformanceFrequency()));
                last = now;
            }
        }
        const Uint64 t0 = SDL_GetPerformanceCounter();
        if (replayer) {
            astray = replayer->frame();
        } else if (recorder) {
            // The recorder is given the step as well as the tick, because in a window the step
            // differs from frame to frame and a replay has to repeat it.
            recorder->frame(dt, [&] { world.tick(dt); });
        } else {
            world.tick(dt);
        }
        // These act after the tick, so the world responds to their input in the next frame. A
        // replay leaves them out: what they did comes from the record, and acting again would do
        // it twice.
        if (!replayer) {
            runner.runDue();
            stick.update(world, click);
            if (bot) bot->update();
        }
        const Uint64 t1 = SDL_GetPerformanceCounter();
        // A headless run may have a hidden window, but that is drawn only for screenshots, not
        // every frame.
        if (gfx && !opts.headless) {
            gfx->draw(world);
            gfx->window.swap();
            drawCalls += gfx->scene.stats().drawCalls;
        }
        simulationTicks += t1 - t0;
        drawingTicks += SDL_GetPerformanceCounter() - t1;
        ++framesRun;
        // A loop and not a single test, because one frame can pass several marks: a 0.1 s step
        // with a census every 0.05 s prints two. The small addition keeps rounding in the summed
        // time from putting a census off by a frame.
        for (; opts.censusEvery && world.time().realtimeSinceStartup + 1e-6 >= nextCensus; nextCensus += *opts.censusEvery)
            printCensus(world);
        // A finished script ends the run only when no limit was given; with --frames or --seconds
        // the world runs on to that limit.
        if (astray || runner.quitRequested() || (scripted && !limited && runner.done())) break;
    }

    if (opts.stats && framesRun > 0) {
        // Turns counter ticks into milliseconds per frame: at 1,000,000,000 ticks a second,
        // 2,000,000,000 ticks over 100 frames make 20 ms.
        const double perFrame = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency()) / static_cast<double>(framesRun);
        std::cout << "frames " << framesRun << ", simulation " << static_cast<double>(simulationTicks) * perFrame
                  << " ms/frame, drawing " << static_cast<double>(drawingTicks) * perFrame << " ms/frame, "
                  << drawCalls / framesRun << " draw calls/frame, objects " << world.objectCount() << "\n";
        std::cout << world.stats().report();
    }
    int status = 0;
    if (!opts.screenshotFile.empty()) {
        std::string why;
        // There is a window to draw in even in a headless run, because this same option set
        // `wantsPictures` above.
        gfx->draw(world);
        if (!writeScreenshot(gfx->window.width(), gfx->window.height(), opts.screenshotFile, why)) {
            std::cerr << "outpost: " << why << "\n";
            status = 1;
        }
    }
    // The first cause that holds is the one named, so closing the window during a run with
    // --frames is reported as the closing and not as the frame limit.
    runner.endRun(runner.quitRequested()   ? "the script quit first"
                  : world.quitRequested() ? "the game quit first"
                  : !open                 ? "the window was closed"
                  : opts.frames           ? "--frames ended the run"
                                          : "--seconds ended the run");
    for (const std::string& f : runner.failureTexts()) std::cerr << f << "\n";
    // The closing saves go into the record because a replay compares its own against them at the
    // end.
    if (recorder && !recorder->finish(platform.store().entries())) {
        std::cerr << "outpost: the record " << opts.recordFile << " could not be written in full\n";
        status = 1;
    }
    if (replayer) {
        // If the game itself stops before the last recorded frame, the replay has gone astray. If
        // a person closes the window early, it has not, which is why `open` is tested.
        if (!astray && !replayer->done() && open)
            astray = "the game quit after frame " + std::to_string(replayer->framesRun()) + ", but the record goes on to frame " +
                     std::to_string(replay->frames);
        // The saves are compared only after every recorded frame has run; those of a shortened
        // replay may rightly differ.
        if (!astray && replayer->done()) astray = replayer->compareEnd(platform.store().entries());
        if (astray) {
            std::cerr << "outpost: the replay of " << opts.replayFile << " went another way than the recorded run: " << *astray << "\n";
            return 1;
        }
        std::cout << (replayer->done() ? "replay: " : "replay (window closed): ") << replayer->framesRun() << " of "
                  << replay->frames << " frames as recorded" << (replayer->done() ? ", the same saves" : "") << "\n";
    }
    // A failed script command makes the status 1 even if all else went well; without one, an
    // unwritten screenshot or record still shows in `status`.
    if (scripted) return runner.failures() == 0 ? status : 1;
    return status;
}

}  // namespace desktop

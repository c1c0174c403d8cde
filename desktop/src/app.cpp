#include "desktop/src/app.h"

#include <SDL.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "desktop/src/keyboard_stick.h"
#include "desktop/src/register_all.h"
#include "desktop/src/scene_renderer.h"
#include "desktop/src/script.h"
#include "desktop/src/sdl_devices.h"
#include "desktop/src/ui_renderer.h"
#include "desktop/src/window.h"
#include "desktop/standin/standin.h"
#include "engine/audio/audio_system.h"
#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "engine/platform/key_value_store.h"
#include "engine/platform/platform_services.h"
#include "game/app/platform_message.h"
#include "engine/ui/ui_system.h"

namespace desktop {
namespace {

bool loadFirstScene(engine::World& world, const Options& opts) {
    if (opts.scene.empty()) return world.loadSceneNow(0);
    return opts.sceneIndex ? world.loadSceneNow(*opts.sceneIndex) : world.loadSceneNow(opts.scene);
}

bool readScript(const std::string& file, std::vector<ScriptCommand>& out) {
    std::error_code ec;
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

}  // namespace

int runGame(const Options& opts) {
    std::vector<ScriptCommand> script;
    const bool scripted = !opts.scriptFile.empty();
    if (scripted && !readScript(opts.scriptFile, script)) return 2;
    bool wantsPictures = !opts.screenshotFile.empty();
    for (const ScriptCommand& c : script) wantsPictures = wantsPictures || c.verb == "screenshot";

    registerAllTypes();
    engine::World world;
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
    // Saves, the Java-side stand-in and the remote switch address, before the first scene starts.
    engine::PlatformServices& platform = engine::platformServices(world);
    const std::filesystem::path dataDir = opts.dataDir.empty() ? engine::defaultDataDir() : std::filesystem::path(opts.dataDir);
    // Saves that silently lived in memory would be lost at the end of the session.
    std::unique_ptr<engine::SqliteStore> saves = engine::SqliteStore::open(dataDir, world.log());
    if (!saves) {
        const auto& entries = world.log().entries();  // the store logged why
        const bool said = !entries.empty() && entries.back().level == engine::LogLevel::Error;
        std::cerr << "outpost: the data folder " << dataDir.string() << " cannot hold the saves"
                  << (said ? " (" + entries.back().text + ")" : std::string()) << "; give another one with --data-dir\n";
        return 1;
    }
    for (const auto& [key, value] : opts.storeValues) saves->setInt(key, value);
    platform.setStore(std::move(saves));
    try {
        platform.setBridge(opts.javaSide ? opts.javaSide(world)
                                         : makeStandIn(world, opts.platform.empty() ? content->root() / "platform/default.json"
                                                                                    : std::filesystem::path(opts.platform)));
    } catch (const StandInConfigError& e) {
        std::cerr << "outpost: " << e.what() << "\n";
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
        world.setScreenSize(gfx->window.width(), gfx->window.height());
    }
    if (!opts.headless) {
        std::unique_ptr<SdlMixer> mixer = SdlMixer::open();
        if (!mixer) world.log().info("No sound output: sounds are not played");
        else if (mixer->dummy()) world.log().info("No sound device: sounds play into SDL's dummy audio output");
        if (mixer) world.service<engine::AudioSystem>().setMixer(std::move(mixer));
    }

    if (!loadFirstScene(world, opts)) return 1;

    ScriptDevices devices;
    devices.click = [&](engine::GameObject& g, std::string& why) {
        if (shownAdvertisement(world)) {
            why = "an advertisement covers the screen";
            return false;
        }
        const std::size_t before = world.log().entries().size();
        if (world.service<engine::UISystem>().clickButton(g)) return true;
        why = world.log().entries().size() > before ? world.log().entries().back().text : "not clickable";
        return false;
    };
    devices.axis = [&](const std::string& name, float v) { return input.setAxis(name, v); };
    devices.button = [&](const std::string& name, bool down) { return down ? input.press(name) : input.release(name); };
    devices.tap = [&](const std::string& name) { return input.tap(name); };
    devices.key = [&](const std::string& name) {
        const auto k = engine::keyFromName(name);
        if (k) input.tapKey(*k);
        return k.has_value();
    };
    devices.closeAdvertisement = [&] { return closeAdvertisement(world); };
    devices.pointer = [&](const std::string& phase, float x, float y) {
        // As in the window: while an advertisement shows, only its close button answers.
        if (shownAdvertisement(world)) {
            if (phase == "down" && CloseButton::at(world.screenWidth()).contains(x, static_cast<float>(world.screenHeight() - 1) - y))
                closeAdvertisement(world);
            return true;
        }
        if (phase == "down") input.pointerDown(0, {x, y});
        else if (phase == "up") input.pointerUp(0, {x, y});
        else input.pointerMove(0, {x, y});
        return true;
    };
    devices.store = [&](const std::string& key, std::optional<int>& value) {
        engine::KeyValueStore& store = platform.store();
        value = store.hasKey(key) ? std::optional<int>(store.getInt(key)) : std::nullopt;
        return true;
    };
    devices.setStore = [&](const std::string& key, int value) {
        platform.store().setInt(key, value);
        return true;
    };
    devices.screenshot = [&](const std::string& file, std::string& why) {
        if (!gfx) {
            why = "no window to draw in";
            return false;
        }
        gfx->draw(world);
        return writeScreenshot(gfx->window.width(), gfx->window.height(), file, why);
    };
    ScriptRunner runner(world, std::move(script), std::move(devices));
    runner.runDue();

    // Headless runs step a fixed frame time as fast as they can; a window follows the clock. Either way
    // --seconds counts the frame time the world has run, not frames.
    const bool limited = opts.frames || opts.seconds || (!scripted && opts.headless);
    const double runSeconds = opts.seconds ? *opts.seconds : 5.0;
    auto runIsOver = [&](long frame) {
        if (opts.frames) return frame >= *opts.frames;
        return limited && world.time().realtimeSinceStartup + 0.5 * opts.fixedDt >= runSeconds;
    };
    world.stats().setEnabled(opts.stats);
    Uint64 last = SDL_GetPerformanceCounter();
    Uint64 simulationTicks = 0, drawingTicks = 0;
    long drawCalls = 0;
    KeyboardStick stick;
    long framesRun = 0;
    bool open = true;
    for (long frame = 0; open && !runIsOver(frame) && !world.quitRequested(); ++frame) {
        float dt = opts.fixedDt;
        if (gfx) {
            open = gfx->window.pollEvents([&](const SDL_Event& e) {
                gfx->ui.processEvent(e);
                if (shownAdvertisement(world)) {
                    // The advertisement has the screen: only its close button answers.
                    if (e.type == SDL_MOUSEBUTTONDOWN && CloseButton::at(gfx->window.width())
                                                             .contains(static_cast<float>(e.button.x),
                                                                       static_cast<float>(e.button.y)))
                        closeAdvertisement(world);
                    return;
                }
                gfx->input.handle(e, input, gfx->window.height());
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    world.setScreenSize(gfx->window.width(), gfx->window.height());
            });
            if (!opts.headless && !opts.fixedDtGiven) {
                const Uint64 now = SDL_GetPerformanceCounter();
                dt = std::min(0.1f, static_cast<float>(now - last) / static_cast<float>(SDL_GetPerformanceFrequency()));
                last = now;
            }
        }
        const Uint64 t0 = SDL_GetPerformanceCounter();
        world.tick(dt);
        runner.runDue();
        stick.update(world);
        const Uint64 t1 = SDL_GetPerformanceCounter();
        if (gfx && !opts.headless) {
            gfx->draw(world);
            gfx->window.swap();
            drawCalls += gfx->scene.stats().drawCalls;
        }
        simulationTicks += t1 - t0;
        drawingTicks += SDL_GetPerformanceCounter() - t1;
        ++framesRun;
        if (runner.quitRequested() || (scripted && !limited && runner.done())) break;
    }

    if (opts.stats && framesRun > 0) {
        const double perFrame = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency()) / static_cast<double>(framesRun);
        std::cout << "frames " << framesRun << ", simulation " << static_cast<double>(simulationTicks) * perFrame
                  << " ms/frame, drawing " << static_cast<double>(drawingTicks) * perFrame << " ms/frame, "
                  << drawCalls / framesRun << " draw calls/frame, objects " << world.objectCount() << "\n";
        std::cout << world.stats().report();
    }
    int status = 0;
    if (!opts.screenshotFile.empty()) {
        std::string why;
        gfx->draw(world);
        if (!writeScreenshot(gfx->window.width(), gfx->window.height(), opts.screenshotFile, why)) {
            std::cerr << "outpost: " << why << "\n";
            status = 1;
        }
    }
    runner.endRun(runner.quitRequested()   ? "the script quit first"
                  : world.quitRequested() ? "the game quit first"
                  : !open                 ? "the window was closed"
                  : opts.frames           ? "--frames ended the run"
                                          : "--seconds ended the run");
    for (const std::string& f : runner.failureTexts()) std::cerr << f << "\n";
    if (scripted) return runner.failures() == 0 ? status : 1;
    return status;
}

}  // namespace desktop

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "desktop/src/options.h"
#include "desktop/src/register_all.h"
#include "desktop/src/script.h"
#include "engine/content/content.h"

namespace {

// Scene given by name or build index.
bool loadFirstScene(engine::World& world, const std::string& scene) {
    if (scene.empty()) return world.loadSceneNow(0);
    const bool isIndex = scene.find_first_not_of("0123456789") == std::string::npos;
    return isIndex ? world.loadSceneNow(std::stoi(scene)) : world.loadSceneNow(scene);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    desktop::Options opts;
    try {
        opts = desktop::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "outpost: " << e.what() << "\n" << desktop::usage();
        return 2;
    }
    if (opts.help) {
        std::cout << desktop::usage();
        return 0;
    }

    std::vector<desktop::ScriptCommand> script;
    if (!opts.scriptFile.empty()) {
        std::ifstream in(opts.scriptFile);
        if (!in) {
            std::cerr << "outpost: cannot read the script " << opts.scriptFile << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        try {
            script = desktop::parseScript(text.str());
        } catch (const desktop::ScriptError& e) {
            std::cerr << "outpost: " << opts.scriptFile << ": " << e.what() << "\n";
            return 2;
        }
    }

    desktop::registerAllTypes();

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
    world.log().setCapacity(10000);
    world.log().addSink([&](const engine::LogEntry& e) {
        const std::string line = std::to_string(e.frame) + " " + engine::logLevelName(e.level) + " " + e.text;
        std::cout << line << "\n";
        if (logFile) logFile << line << "\n" << std::flush;
    });

    try {
        engine::installContent(world, opts.contentDir.empty() ? engine::defaultContentRoot() : std::filesystem::path(opts.contentDir));
    } catch (const engine::ContentError& e) {
        std::cerr << "outpost: " << e.what() << "\n";
        return 1;
    }
    if (!loadFirstScene(world, opts.scene)) return 1;

    desktop::ScriptRunner runner(world, std::move(script), desktop::ScriptDevices{});
    const bool scripted = !opts.scriptFile.empty();
    runner.runDue();

    // Until the window exists every run is headless: a fixed frame time, as fast as the machine goes. A
    // script with no limit given runs until its last command.
    const bool limited = opts.frames || opts.seconds || !scripted;
    const int frames = opts.frames ? *opts.frames
                                   : static_cast<int>((opts.seconds ? *opts.seconds : 5.0) / opts.fixedDt + 0.5);
    for (int i = 0; (!limited || i < frames) && !world.quitRequested(); ++i) {
        world.tick(opts.fixedDt);
        runner.runDue();
        if (runner.quitRequested() || (scripted && !limited && runner.done())) break;
    }
    for (const std::string& f : runner.failureTexts()) std::cerr << f << "\n";
    if (scripted) return runner.failures() == 0 ? 0 : 1;
    return world.log().count(engine::LogLevel::Error) == 0 ? 0 : 1;
}

#include <cstdio>
#include <fstream>
#include <iostream>

#include "desktop/src/options.h"
#include "desktop/src/register_all.h"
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

    // Until the window exists every run is headless: a fixed frame time, as fast as the machine goes.
    const int frames = opts.frames ? *opts.frames
                                   : static_cast<int>((opts.seconds ? *opts.seconds : 5.0) / opts.fixedDt + 0.5);
    for (int i = 0; i < frames && !world.quitRequested(); ++i) world.tick(opts.fixedDt);
    return world.log().count(engine::LogLevel::Error) == 0 ? 0 : 1;
}

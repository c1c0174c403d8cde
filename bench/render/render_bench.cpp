// Drawing the Sandbox crowded with 200 and with 2,000 target dummies in one window, the two crowds
// drawn in turns so that both see the same machine load. Prints per crowd the drawing time per frame
// (until the GPU driver has finished it) and the draw calls, and the ratio of the two times with its
// spread over the rounds; the large crowd once more with every dummy swaying, so that no shadow is kept
// from frame to frame. Then 50 skinned characters walking, running and idling: their posing and
// skinning alone, and the whole frame's drawing. Runs in a hidden window: under Xvfb, or on SDL's
// off-screen driver. `--screenshot DIR` also leaves each crowd's last frame in DIR as crowd_N.png.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "desktop/src/character_pose.h"
#include "desktop/src/register_all.h"
#include "desktop/src/scene_renderer.h"
#include "desktop/src/ui_renderer.h"
#include "desktop/src/window.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/platform/platform_services.h"
#include "engine/render/renderer.h"

namespace {

constexpr int kRounds = 7;
constexpr int kFramesPerRound = 20;
constexpr float kArea = 28;  // the Sandbox floor inside its walls

struct Crowd {
    engine::World world;
    int dummies = 0;
    std::vector<double> msPerFrame;
    std::vector<double> cpuMsPerFrame;
    std::vector<double> mainMsPerFrame;
    int drawCalls = 0;
    long triangles = 0;
    int boxed = 0;

    explicit Crowd(int count) : dummies(count) {
        engine::Content& content = engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        world.loadSceneNow("Sandbox");
        world.random().seed(7);
        const engine::GameObject& dummy = content.loadTemplate("props/dummy");
        for (int i = 0; i < count; ++i) {
            const engine::Vector3 at{world.random().range(-kArea / 2, kArea / 2), 0,
                                     world.random().range(-kArea / 2, kArea / 2)};
            world.instantiate(dummy, at, engine::Quaternion::identity());
        }
        for (int i = 0; i < 5; ++i) world.tick(1.0f / 60);
    }
};

constexpr int kCharacters = 50;

// The Sandbox with skinned characters on a grid, each with its own animator at its own speed.
struct Figures {
    engine::World world;
    std::vector<engine::Animator*> animators;
    engine::Mesh* body = nullptr;

    Figures() {
        engine::Content& content = engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        world.loadSceneNow("Sandbox");
        body = &content.asset<engine::Mesh>("meshes/character");
        for (int i = 0; i < kCharacters; ++i) {
            engine::GameObject& figure = world.createObject("Figure");
            figure.transform().setPosition({static_cast<float>(i % 10) * 1.5f - 7, 0, static_cast<float>(i / 10) * 1.5f - 3});
            auto* animator = figure.addComponent<engine::Animator>();
            animator->controller = &content.asset<engine::AnimatorController>("animators/player");
            figure.addComponent<engine::MeshRenderer>()->mesh = body;
            animators.push_back(animator);
        }
        world.tick(1.0f / 60);
        for (int i = 0; i < kCharacters; ++i) animators[static_cast<std::size_t>(i)]->setFloat("Speed", static_cast<float>(i % 3));
        for (int i = 0; i < 5; ++i) world.tick(1.0f / 60);
    }

    // What drawing does for every character before the driver sees it: the figure's clips, IK and
    // look-at posing its nodes, the bent vertices.
    std::size_t pose() {
        std::size_t corners = 0;
        for (engine::Animator* a : animators) {
            const desktop::FigurePose figure = desktop::poseFigure(*a, world.time().time);
            corners += desktop::bentVertices(*body, figure.moves).size();
        }
        return corners;
    }
};

// Processor time of every thread of the process, the driver's rasteriser threads included: less
// swayed than the clock by other work on the machine.
double cpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The drawing thread's own processor time: the driver sets up every corner and triangle there, which
// its rasteriser threads cannot share.
double threadMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string shots;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--screenshot") shots = argv[i + 1];
    }
    desktop::registerAllTypes();
    desktop::Window window;
    desktop::SceneRenderer scene;
    desktop::UIRenderer ui;
    std::string error;
    if (!window.open("bench", 1280, 720, true, error) || !scene.init(error) ||
        !ui.init(window.sdl(), window.glContext(), engine::defaultContentRoot(), error)) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::unique_ptr<Crowd>> crowds;
    for (int n : {200, 2000}) crowds.push_back(std::make_unique<Crowd>(n));
    for (auto& c : crowds) c->world.setScreenSize(window.width(), window.height());

    std::vector<double> ratios, cpuRatios;
    for (int round = 0; round < kRounds; ++round) {
        for (auto& c : crowds) {
            std::chrono::duration<double, std::milli> took{};
            double cpuMs = 0, mainMs = 0;
            for (int f = 0; f < kFramesPerRound; ++f) {
                c->world.tick(1.0f / 60);
                const auto t0 = std::chrono::steady_clock::now();
                const double c0 = cpuMillis();
                const double m0 = threadMillis();
                scene.draw(c->world, window.width(), window.height());
                ui.draw(c->world, window.width(), window.height());
                glFinish();
                took += std::chrono::steady_clock::now() - t0;
                cpuMs += cpuMillis() - c0;
                mainMs += threadMillis() - m0;
                c->drawCalls = scene.stats().drawCalls;
                c->triangles = scene.stats().triangles;
                c->boxed = scene.stats().boxed;
            }
            c->msPerFrame.push_back(took.count() / kFramesPerRound);
            c->cpuMsPerFrame.push_back(cpuMs / kFramesPerRound);
            c->mainMsPerFrame.push_back(mainMs / kFramesPerRound);
        }
        if (!shots.empty() && round == kRounds - 1) {
            for (auto& c : crowds) {
                scene.draw(c->world, window.width(), window.height());
                ui.draw(c->world, window.width(), window.height());
                const std::string file = shots + "/crowd_" + std::to_string(c->dummies) + ".png";
                if (!desktop::writeScreenshot(window.width(), window.height(), file, error))
                    std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            }
        }
        ratios.push_back(crowds[1]->msPerFrame.back() / crowds[0]->msPerFrame.back());
        cpuRatios.push_back(crowds[1]->cpuMsPerFrame.back() / crowds[0]->cpuMsPerFrame.back());
    }
    for (auto& c : crowds) {
        std::printf("%5d dummies: drawing %.1f ms/frame (median of %d rounds, %.1f to %.1f), %d draw calls and %ld "
                    "triangles/frame, %d pieces as boxes\n",
                    c->dummies, median(c->msPerFrame), kRounds, *std::min_element(c->msPerFrame.begin(), c->msPerFrame.end()),
                    *std::max_element(c->msPerFrame.begin(), c->msPerFrame.end()), c->drawCalls, c->triangles, c->boxed);
    }
    for (auto& c : crowds) {
        std::printf("%5d dummies: processor time %.1f ms/frame (%.1f to %.1f), %.1f of it on the drawing thread\n",
                    c->dummies, median(c->cpuMsPerFrame), *std::min_element(c->cpuMsPerFrame.begin(), c->cpuMsPerFrame.end()),
                    *std::max_element(c->cpuMsPerFrame.begin(), c->cpuMsPerFrame.end()), median(c->mainMsPerFrame));
    }
    std::printf("2000 / 200 drawing time: %.2f (rounds %.2f to %.2f)\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("2000 / 200 processor time: %.2f (rounds %.2f to %.2f)\n", median(cpuRatios),
                *std::min_element(cpuRatios.begin(), cpuRatios.end()), *std::max_element(cpuRatios.begin(), cpuRatios.end()));

    // The large crowd again with every dummy swaying a little each frame: no shadow of theirs is kept
    // from one frame to the next.
    Crowd& large = *crowds[1];
    std::vector<engine::Transform*> dummies;
    for (engine::GameObject* g : large.world.findGameObjectsWithTag("Enemy")) dummies.push_back(&g->transform());
    std::vector<double> swayMs;
    for (int round = 0; round < kRounds; ++round) {
        std::chrono::duration<double, std::milli> took{};
        for (int f = 0; f < kFramesPerRound; ++f) {
            large.world.tick(1.0f / 60);
            const float sway = (f % 2 == 0 ? 0.01f : -0.01f);
            for (engine::Transform* t : dummies) t->setPosition(t->position() + engine::Vector3{sway, 0, 0});
            const auto t0 = std::chrono::steady_clock::now();
            scene.draw(large.world, window.width(), window.height());
            ui.draw(large.world, window.width(), window.height());
            glFinish();
            took += std::chrono::steady_clock::now() - t0;
        }
        swayMs.push_back(took.count() / kFramesPerRound);
    }
    std::printf("%5zu dummies swaying: drawing %.1f ms/frame (%.1f to %.1f), %ld triangles/frame\n", dummies.size(),
                median(swayMs), *std::min_element(swayMs.begin(), swayMs.end()), *std::max_element(swayMs.begin(), swayMs.end()),
                scene.stats().triangles);

    Figures figures;
    figures.world.setScreenSize(window.width(), window.height());
    std::vector<double> poseMs, drawMs;
    std::size_t corners = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::chrono::duration<double, std::milli> posing{}, drawing{};
        for (int f = 0; f < kFramesPerRound; ++f) {
            figures.world.tick(1.0f / 60);
            const auto t0 = std::chrono::steady_clock::now();
            corners = figures.pose();
            const auto t1 = std::chrono::steady_clock::now();
            scene.draw(figures.world, window.width(), window.height());
            glFinish();
            posing += t1 - t0;
            drawing += std::chrono::steady_clock::now() - t1;
        }
        poseMs.push_back(posing.count() / kFramesPerRound);
        drawMs.push_back(drawing.count() / kFramesPerRound);
    }
    std::printf("%d skinned characters (%zu corners each): posing and skinning %.2f ms/frame (%.2f to %.2f), "
                "drawing the frame %.1f ms (%.1f to %.1f), %d draw calls/frame\n",
                kCharacters, corners / kCharacters, median(poseMs), *std::min_element(poseMs.begin(), poseMs.end()),
                *std::max_element(poseMs.begin(), poseMs.end()), median(drawMs),
                *std::min_element(drawMs.begin(), drawMs.end()), *std::max_element(drawMs.begin(), drawMs.end()),
                scene.stats().drawCalls);
    return 0;
}

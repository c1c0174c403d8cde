/*
 * Times a jointed 30-bone body from the push until it has settled on the floor. The scene creates
 * all the bones under an inactive character, adds the ragdoll component last, then activates the
 * character and runs one tick. Each iteration takes a new scene, since a body that has already
 * fallen cannot repeat the fall, and only the ticks after the push are timed.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "game/fx/character_ragdoll.h"
#include "game/fx/register.h"

namespace {

constexpr float kStep = 0.02f;
// Five seconds: the ragdoll's own time before it freezes.
constexpr int kSettleSteps = 250;

// A character of 30 capsule bones jointed into a body (pelvis, spine, neck, head, two arms of six
// and two legs of five) standing on a floor, its ragdoll started and inert.
struct RagdollScene {
    engine::World world;
    PrCharacterRagdoll* ragdoll = nullptr;
    // Counted by bone() as it goes: pelvis 1, spine 5, neck and head 2, and 11 for each side make
    // 30.
    int bones = 0;

    RagdollScene() {
        registerFxTypes();
        world.setLayerName(10, "DeadCharacter");
        world.setLayerName(11, "Weapon");
        world.setLayerName(14, "PlayerCharacter");
        engine::GameObject& floor = world.createObject("Floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<engine::BoxCollider>()->setSize({40, 1, 40});

        engine::GameObject& root = world.createObject("Character");
        // Kept inactive until the skeleton and the ragdoll component are complete, so that the
        // character is not switched on half built.
        root.setActive(false);
        engine::GameObject& pelvis = bone(root, nullptr, "Pelvis", {0, 1.0f, 0});
        engine::GameObject* top = &pelvis;
        // Each bone is jointed to the one before it, at heights from 1.12 to 1.60 m. Afterwards
        // top is the last spine bone, which carries the neck and both arms.
        for (int i = 0; i < 5; ++i) top = &bone(root, top, "Spine" + std::to_string(i), {0, 1.12f + 0.12f * i, 0});
        engine::GameObject& neck = bone(root, top, "Neck", {0, 1.75f, 0});
        bone(root, &neck, "Head", {0, 1.9f, 0});
        // Mirrors the limbs in x. Both chains start afresh for each side: arms reach from 0.2 to
        // 0.8 m outwards, and legs go down from 0.85 to 0.17 m, clear of the floor.
        for (float side : {-1.0f, 1.0f}) {
            engine::GameObject* arm = top;
            for (int i = 0; i < 6; ++i) arm = &bone(root, arm, "Arm" + std::to_string(i), {side * (0.2f + 0.12f * i), 1.6f, 0});
            engine::GameObject* leg = &pelvis;
            for (int i = 0; i < 5; ++i) leg = &bone(root, leg, "Leg" + std::to_string(i), {side * 0.15f, 0.85f - 0.17f * i, 0});
        }
        ragdoll = root.addComponent<PrCharacterRagdoll>();
        root.setActive(true);
        world.tick(kStep);
    }

    // Makes one bone at a world position. All bones are direct children of the root, so only the
    // joints tie them to each other. The pelvis passes a null parent and gets no joint.
    engine::GameObject& bone(engine::GameObject& root, engine::GameObject* parent, const std::string& name,
                             const engine::Vector3& position) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setParent(&root.transform(), false);
        g.transform().setPosition(position);
        auto* capsule = g.addComponent<engine::CapsuleCollider>();
        capsule->setRadius(0.05f);
        capsule->setHeight(0.12f);
        g.addComponent<engine::Rigidbody>()->setMass(2);
        // The parent must have its body by now, which holds because a bone gets its Rigidbody
        // before it is returned.
        if (parent) g.addComponent<engine::CharacterJoint>()->setConnectedBody(parent->getComponent<engine::Rigidbody>());
        ++bones;
        return g;
    }
};

// One iteration: a fresh ragdoll pushed over and simulated until it freezes. Reported per physics step.
void BM_RagdollSettling(benchmark::State& state) {
    int bones = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<RagdollScene>();
        bones = scene->bones;
        // The push is handed over while the timer is stopped, so the timed part holds nothing but
        // ticks.
        scene->ragdoll->SetForceToRagdoll({0, 1.6f, 0.1f}, {0, 0, 40}, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < kSettleSteps; ++i) scene->world.tick(kStep);
        benchmark::DoNotOptimize(scene->ragdoll->active);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    // For per_step below, a rate divides the steps by the time and the inversion turns that round:
    // 4 iterations are 1,000 steps, and if they took 2 seconds the counter shows 0.002.
    state.counters["bones"] = bones;
    // Seconds per physics step.
    state.counters["per_step"] =
        benchmark::Counter(static_cast<double>(kSettleSteps) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RagdollSettling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "engine/ui/register.h"
#include "game/combat/fighter.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/register.h"
#include "game/enemies/traps.h"
#include "game/enemies/turret.h"

namespace props_test {

// A character as props reach it: team and alive through the fighter, the damage and speed messages
// recorded. An explosive one destroys itself at once on its first hit, as a pod does.
struct StandIn : engine::Component, combat::Fighter {
    int team = 1;
    bool dead = false;
    bool explodes = false;
    int hits = 0;
    int damageTaken = 0;
    std::vector<float> speeds;
    int fighterTeam() const override { return team; }
    bool fighterAlive() const override { return !dead; }
    void ApplyDamage(int damage) {
        ++hits;
        damageTaken += damage;
        if (explodes) world().destroyImmediate(gameObject());
    }
    void SetNewSpeed(float factor) { speeds.push_back(factor); }
    static void reflect(engine::TypeBuilder<StandIn>& t) {
        t.operation("ApplyDamage", &StandIn::ApplyDamage);
        t.operation("SetNewSpeed", &StandIn::SetNewSpeed);
    }
};

// Counts what is sent upwards to it and what a destroyed building asks of the build points.
struct Tally : engine::Component, enemies::BuildPointKeeper {
    int actorsDestroyed = 0;
    std::vector<int> shownPoints;
    void ActorDestroyed() { ++actorsDestroyed; }
    void ShowBullitPoint(int teamid) override { shownPoints.push_back(teamid); }
    static void reflect(engine::TypeBuilder<Tally>& t) { t.operation("ActorDestroyed", &Tally::ActorDestroyed); }
};

inline void registerTestTypes() {
    static const bool once = [] {
        engine::registerType<StandIn>("PropsTestStandIn");
        engine::registerType<Tally>("PropsTestTally");
        return true;
    }();
    (void)once;
}

constexpr float kDt = 0.02f;

class PropsTest : public ::testing::Test {
protected:
    PropsTest() {
        engine::registerPhysicsTypes();
        engine::registerRenderTypes();
        engine::registerUITypes();
        registerEnemiesTypes();
        registerTestTypes();
    }

    // A character of that tag standing at `pos`: a capsule on a kinematic body, so zones notice it.
    StandIn& character(const std::string& name, const std::string& tag, const engine::Vector3& pos) {
        engine::GameObject& g = world.createObject(name);
        g.setTag(tag);
        g.transform().setPosition(pos);
        g.addComponent<engine::Rigidbody>()->setIsKinematic(true);
        auto* capsule = g.addComponent<engine::CapsuleCollider>();
        capsule->setCenter({0, 1, 0});
        return *g.addComponent<StandIn>();
    }

    // A 1 m crate-sized actor under `parent` (when given), tagged "Destroyable".
    PrDestroyableActor& actor(const std::string& name, const engine::Vector3& pos, engine::GameObject* parent = nullptr) {
        engine::GameObject& g = world.createObject(name);
        g.setTag("Destroyable");
        if (parent) g.transform().setParent(&parent->transform());
        g.transform().setPosition(pos);
        g.addComponent<engine::BoxCollider>();
        return *g.addComponent<PrDestroyableActor>();
    }

    void run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kDt + 0.5f); i < n; ++i) world.tick(kDt);
    }

    engine::World world;
};

}  // namespace props_test

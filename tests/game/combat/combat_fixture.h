#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/register.h"
#include "engine/audio/register.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "engine/ui/controls.h"
#include "engine/ui/register.h"
#include "game/combat/bullet.h"
#include "game/combat/fighter.h"
#include "game/combat/laser_beam.h"
#include "game/combat/register.h"
#include "game/combat/target_dummy.h"
#include "game/combat/weapon.h"
#include "game/fx/destroy_timer.h"
#include "game/player/top_down_camera.h"

namespace combat_test {

// Every message a stand-in receives, as "object:message", in arrival order.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Records the damage messages under the receiving object's name.
template <class Self>
struct Recorder : engine::Component {
    void note(const char* what) { journal().push_back(gameObject().name() + ":" + what); }
    void PlayerTeam(int) { note("PlayerTeam"); }
    void BulletPos(engine::Vector3) { note("BulletPos"); }
    void ApplyTempMod(float) { note("ApplyTempMod"); }
    void ApplyDamage(int) { note("ApplyDamage"); }
    void ApplyDamageNoVFX(int) { note("ApplyDamageNoVFX"); }
    static void handlers(engine::TypeBuilder<Self>& t) {
        t.operation("PlayerTeam", static_cast<void (Self::*)(int)>(&Self::PlayerTeam));
        t.operation("BulletPos", static_cast<void (Self::*)(engine::Vector3)>(&Self::BulletPos));
        t.operation("ApplyTempMod", static_cast<void (Self::*)(float)>(&Self::ApplyTempMod));
        t.operation("ApplyDamage", static_cast<void (Self::*)(int)>(&Self::ApplyDamage));
        t.operation("ApplyDamageNoVFX", static_cast<void (Self::*)(int)>(&Self::ApplyDamageNoVFX));
    }
};

// A fighter of any kind (player, enemy or destroyable actor, by its object's tag) as combat sees it:
// team, alive and damage effect through combat::Fighter, plus what a weapon sends its owner.
struct TestFighter : Recorder<TestFighter>, combat::Fighter {
    int team = 0;
    bool dead = false;
    engine::Ref<engine::GameObject> damageEffect;
    float noise = 0;
    int fighterTeam() const override { return team; }
    bool fighterAlive() const override { return !dead; }
    engine::GameObject* fighterDamageEffect() const override { return damageEffect.get(); }
    void MakeNoise(float loudness) { noise = loudness; }
    void EndReload() { note("EndReload"); }
    void QuickReloadActive(bool) { note("QuickReloadActive"); }
    void StartReload() { note("StartReload"); }
    static void reflect(engine::TypeBuilder<TestFighter>& t) {
        t.field("team", &TestFighter::team);
        t.operation("MakeNoise", &TestFighter::MakeNoise);
        t.operation("EndReload", &TestFighter::EndReload);
        t.operation("QuickReloadActive", &TestFighter::QuickReloadActive);
        t.operation("StartReload", &TestFighter::StartReload);
        handlers(t);
    }
};

// The muzzle light's animator: counts the animations asked for.
struct TestLightAnimator : engine::Component {
    int played = 0;
    void AnimateLight(int on) { played += on != 0; }
    static void reflect(engine::TypeBuilder<TestLightAnimator>& t) {
        t.operation("AnimateLight", &TestLightAnimator::AnimateLight);
    }
};

inline void registerTestTypes() {
    static const bool once = [] {
        engine::registerType<TestFighter>("CombatTestFighter");
        engine::registerType<TestLightAnimator>("CombatTestLightAnimator");
        return true;
    }();
    (void)once;
}

constexpr float kDt = 0.02f;

// A world with physics, a player holding a weapon under its hand, and helpers that place targets.
class CombatTest : public ::testing::Test {
protected:
    CombatTest() {
        engine::registerPhysicsTypes();
        engine::registerRenderTypes();
        engine::registerAudioTypes();
        engine::registerUITypes();
        engine::registerAnimTypes();
        registerCombatTypes();
        registerTestTypes();
        journal().clear();
    }

    // An object with a 1 m box collider, a tag and the fighting component for that tag.
    engine::GameObject& target(const std::string& name, const std::string& tag, const engine::Vector3& pos, int team) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setPosition(pos);
        g.setTag(tag);
        g.addComponent<engine::BoxCollider>();
        if (tag == "Player" || tag == "Enemy" || tag == "AIPlayer" || tag == "Destroyable")
            g.addComponent<TestFighter>()->team = team;
        return g;
    }

    engine::GameObject& wall(const std::string& name, const engine::Vector3& pos) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setPosition(pos);
        g.addComponent<engine::BoxCollider>()->setSize({4, 4, 0.2f});
        return g;
    }

    // An inactive live object used as the template of projectiles.
    engine::GameObject& bulletPrefab() {
        engine::GameObject& g = world.createObject("BulletPrefab");
        g.setTag("Bullets");
        g.addComponent<PrBullet>();
        g.setActive(false);
        return g;
    }

    // A pooled bullet (it stays, inactive, once it ends) flying along +Z from `pos`, one metre a frame.
    PrBullet& bullet(const engine::Vector3& pos, int team) {
        engine::GameObject& g = world.createObject("Shot");
        g.transform().setPosition(pos);
        auto* b = g.addComponent<PrBullet>();
        b->team = team;
        b->Damage = 7;
        return *b;
    }

    // The player at the origin facing +Z, its hand (with the audio source) and the weapon on it, the
    // muzzle 0.5 m ahead and the aim target 20 m ahead. The weapon starts on the first tick.
    PrWeapon& weapon(std::function<void(PrWeapon&)> configure = {}) {
        engine::GameObject& p = world.createObject("Player");
        p.setTag("Player");
        player = p.addComponent<TestFighter>();
        engine::GameObject& hand = world.createObject("Hand");
        hand.transform().setParent(&p.transform());
        hand.addComponent<engine::AudioSource>();
        engine::GameObject& w = world.createObject("Weapon");
        w.transform().setParent(&hand.transform());
        w.transform().setLocalPosition({0, 1, 0});
        engine::GameObject& muzzle = world.createObject("Muzzle");
        muzzle.transform().setParent(&w.transform());
        muzzle.transform().setLocalPosition({0, 0, 0.5f});
        engine::GameObject& aim = world.createObject("AimTarget");
        aim.transform().setPosition({0, 0, 20});
        // Created inactive so that its creation step sees the configured magazine, as with a template.
        w.setActive(false);
        auto* weap = w.addComponent<PrWeapon>();
        weap->Player = &p;
        weap->ShootFXPos = &muzzle.transform();
        weap->ShootTarget = &aim.transform();
        weap->AutoAimDistance = 10;
        if (configure) configure(*weap);
        w.setActive(true);
        world.tick(kDt);
        return *weap;
    }

    // Objects of that name, inactive ones included (copies of an inactive prefab start inactive).
    int count(const std::string& name) const {
        int n = 0;
        world.forEachObject([&](engine::GameObject& g) { n += g.name() == name; }, true);
        return n;
    }

    std::vector<std::string> received(const std::string& who) const {
        std::vector<std::string> out;
        for (const std::string& e : journal()) {
            if (e.rfind(who + ":", 0) == 0) out.push_back(e.substr(who.size() + 1));
        }
        return out;
    }

    engine::World world;
    engine::PhysicsWorld& physics = world.service<engine::PhysicsWorld>();
    TestFighter* player = nullptr;
};

}  // namespace combat_test

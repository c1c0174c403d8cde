/*
 * Moves a door's wings, tells from the player's way out of the trigger whether the room was
 * entered or left, and keeps the door's hit points and level. The trigger callbacks set Action,
 * and update() turns it into movement. Damage that uses up the hit points sets IsDie, after which
 * update() removes the wings. start() has to run before any damage, because ApplyDamage() ignores
 * a door whose hit points are still 0. Room objects, enemy target and level colours are reached
 * through dataMgr.
 */
#include "game/economy/door_manager.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "engine/ui/graphics.h"
#include "game/data/messages.h"
#include "game/economy/data_mgr.h"
#include "game/economy/tables.h"

// curHp and Audio are left out because start() fills both.
void MyDoorManager::reflect(engine::TypeBuilder<MyDoorManager>& t) {
    t.field("TargetGameObjects", &MyDoorManager::TargetGameObjects);
    t.field("DoorX", &MyDoorManager::DoorX);
    t.field("DoorSpeed", &MyDoorManager::DoorSpeed);
    t.field("Action", &MyDoorManager::Action);
    t.field("DoorSlideSFX", &MyDoorManager::DoorSlideSFX);
    t.field("allmeshRender", &MyDoorManager::allmeshRender);
    t.field("ID", &MyDoorManager::ID);
    t.field("IsDie", &MyDoorManager::IsDie);
    t.field("curlevel", &MyDoorManager::curlevel);
    t.field("dataMgr", &MyDoorManager::dataMgr);
    t.field("isCanUse", &MyDoorManager::isCanUse);
    t.field("UIPos", &MyDoorManager::UIPos);
    t.field("text3dlevel", &MyDoorManager::text3dlevel);
    t.field("HealthBar", &MyDoorManager::HealthBar);
    t.operation("ApplyDamage", &MyDoorManager::ApplyDamage);
    t.operation("UpDoorLevel", &MyDoorManager::UpDoorLevel);
}

int MyDoorManager::maxHp() const {
    const auto* row = economy::levelRow(economy::doorlist, curlevel);
    return row ? (*row)[2] : 0;
}

void MyDoorManager::start() {
    curHp = static_cast<float>(maxHp());
    Audio = getComponent<engine::AudioSource>();
}

void MyDoorManager::update() {
    // The door object itself stays, so this branch runs every frame from then on; the null tests
    // make the repeats harmless.
    if (IsDie) {
        for (const auto& wing : TargetGameObjects) {
            if (wing) destroy(wing.get());
        }
        if (UIPos) destroy(UIPos.get());
        return;
    }
    slide(Action ? DoorX : 0.0f);
}

void MyDoorManager::slide(float targetX) {
    // Each frame covers a share of the remaining way, so the wings slow down as they arrive. At
    // speed 2 and a frame of 0.1 s the share is 0.2: from 0 towards 1 the wing reaches 0.2, then
    // 0.36. The clamp stops a long frame from overshooting.
    const float step = engine::mathf::clamp01(deltaTime() * DoorSpeed);
    for (const auto& wing : TargetGameObjects) {
        if (!wing) continue;
        engine::Transform& t = wing->transform();
        const engine::Vector3 current = t.localPosition();
        if (!Action && engine::mathf::approximately(current.x, 0)) continue;
        const engine::Vector3 target{targetX, current.y, current.z};
        t.setLocalPosition(current + (target - current) * step);
    }
}

// ---- the player at the door --------------------------------------------------------------------------

void MyDoorManager::onTriggerStay(engine::Collider& other) {
    if (other.gameObject().tag() != "Player" || TargetGameObjects.empty()) return;
    // This callback repeats while the player stands in the trigger; testing Action first plays the
    // sound once per opening.
    if (!Action && Audio && DoorSlideSFX) Audio->playOneShot(DoorSlideSFX.get());
    Action = true;
}

void MyDoorManager::onTriggerExit(engine::Collider& other) {
    if (other.gameObject().tag() != "Player" || TargetGameObjects.empty() || IsDie) return;
    if (Action && Audio && DoorSlideSFX) Audio->playOneShot(DoorSlideSFX.get());
    Action = false;
    const engine::Vector3 door = transform().position();
    const engine::Vector3 d = (other.bounds().closestPoint(door) - door).normalized();
    // The sign tells on which side of the door the player left. Forward has to point out of the
    // room; a result of exactly 0 counts as entering.
    if (engine::Vector3::dot(d, transform().forward()) > 0) {
        log().info("出房间");
        CloseRoom();
        return;
    }
    log().info("进房间");
    // Never reset here, so one visit unlocks upgrades for good, even after the player walks out
    // again.
    isCanUse = true;
    showRoom(true);
    if (dataMgr) dataMgr->SetEnemyTarget(&transform());
}

void MyDoorManager::CloseRoom() {
    showRoom(false);
    sendMessageUpwards(kCloseTextShow);
}

void MyDoorManager::showRoom(bool shown) {
    if (!dataMgr) return;
    const auto& rooms = dataMgr->_bullitRoot;
    const std::size_t index = static_cast<std::size_t>(ID - 1);
    // Room 1 is entry 0. The ID test is needed because an ID of 0 would wrap to a huge index.
    if (ID >= 1 && index < rooms.size() && rooms[index]) rooms[index]->setActive(shown);
}

// ---- hit points and levels ------------------------------------------------------------------------

void MyDoorManager::ApplyDamage(int Damage) {
    // Further hits on a fallen door end here, so the closing steps below run only once.
    if (curHp <= 0) return;
    curHp -= static_cast<float>(Damage);
    const int max = maxHp();
    showHealth(max > 0 ? curHp / static_cast<float>(max) : 0.0f);
    if (curHp > 0) return;
    IsDie = true;
    CloseRoom();
    if (dataMgr) dataMgr->SetEnemyTarget(nullptr);
}

bool MyDoorManager::acceptsUpgrade() const { return isCanUse && !IsDie && curlevel < economy::kMaxLevel; }

void MyDoorManager::UpDoorLevel(int id) {
    // The message goes out to the doors in general, and each one picks out its own ID.
    if (id != ID || !acceptsUpgrade()) return;
    curlevel += 1;
    // An upgrade also repairs the door: it gets the full hit points of the new level.
    curHp = static_cast<float>(maxHp());
    if (text3dlevel) text3dlevel->text = "Lv:" + std::to_string(curlevel);
    showHealth(1);
    if (!dataMgr) return;
    const auto& colours = dataMgr->levelColor;
    // Level 2 takes colour 1. When the list is too short, the door keeps its present colour.
    const std::size_t index = static_cast<std::size_t>(curlevel - 1);
    if (index >= colours.size()) return;
    for (const auto& r : allmeshRender) {
        if (r) r->material().setColor(colours[index]);
    }
}

void MyDoorManager::showHealth(float fraction) {
    if (!HealthBar) return;
    auto* image = HealthBar->getComponentInChildren<engine::Image>(true);
    // Overkill leaves the bar empty, never reversed.
    if (image) image->transform().setLocalScale({std::clamp(fraction, 0.0f, 1.0f), 0.6f, 1});
}

/*
 * Lets the player spend coins on buildings at numbered points, keeps automatic fire going and
 * hands targets to enemies. A tap stores the chosen point in curPoint and opens the menu, and a
 * menu button then builds there. The lists points and allobj run in parallel, one slot per point,
 * and an empty slot in allobj means the point is free. start() has to size both before anything
 * can be built. Enemies without a target get one of the standing buildings, or the player when
 * there is none.
 */
#include "game/economy/player_ui_mgr.h"

#include <charconv>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "game/enemies/enemy_ai.h"

namespace {

constexpr float kTapDistance = 1000;
// Has to match the name under which the inventory schedules its repeating shot; otherwise update()
// would see none pending and start another each frame.
const engine::Name kOnBtnClickShoot{"OnBtnClickShoot"};

// The number after the "t" of a point's name ("point4" → 4), or 0 when there is none.
int pointNumberOf(const std::string& name) {
    // The last "t" is used and everything behind it must be a number: "point12" gives 12, but
    // "point4b" gives 0.
    const std::size_t mark = name.rfind('t');
    if (mark == std::string::npos) return 0;
    const std::string_view digits = std::string_view(name).substr(mark + 1);
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return error == std::errc() && end == digits.data() + digits.size() ? n : 0;
}

}  // namespace

void MyPlayerUIMgr::reflect(engine::TypeBuilder<MyPlayerUIMgr>& t) {
    t.field("Pages", &MyPlayerUIMgr::Pages);
    t.field("BtnMoney1", &MyPlayerUIMgr::BtnMoney1);
    t.field("BtnMoney02", &MyPlayerUIMgr::BtnMoney02);
    t.field("initobj", &MyPlayerUIMgr::initobj);
    t.field("coin", &MyPlayerUIMgr::coin);
    t.field("cointext", &MyPlayerUIMgr::cointext);
    t.field("Player", &MyPlayerUIMgr::Player);
    t.field("myPrEnemy", &MyPlayerUIMgr::myPrEnemy);
    t.field("myPrTopDownCharInventory", &MyPlayerUIMgr::myPrTopDownCharInventory);
    t.field("btnatoshoot", &MyPlayerUIMgr::btnatoshoot);
    t.field("btnshoot", &MyPlayerUIMgr::btnshoot);
    t.field("isatoshoot", &MyPlayerUIMgr::isatoshoot);
    t.operation("OnMovePlaneClickUp", &MyPlayerUIMgr::OnMovePlaneClickUp);
    t.operation("OnBtnMoney1", &MyPlayerUIMgr::OnBtnMoney1);
    t.operation("OnBtnMoney2", &MyPlayerUIMgr::OnBtnMoney2);
    t.operation("OnOther2BtnClick", &MyPlayerUIMgr::OnOther2BtnClick);
    t.operation("UpdateCoin", &MyPlayerUIMgr::UpdateCoin);
    t.operation("AtoShoot", &MyPlayerUIMgr::AtoShoot);
    t.operation("SetEnemyTarget", &MyPlayerUIMgr::SetEnemyTarget);
    t.operation("ShowBullitPoint", &MyPlayerUIMgr::ShowBullitPoint);
}

void MyFxshow::reflect(engine::TypeBuilder<MyFxshow>& t) { t.operation("showUItext", &MyFxshow::showUItext); }

void MyPlayerUIMgr::start() {
    // Every slot exists from here on, so later code can index by point number minus 1. A point
    // that isn't found in the scene leaves its slot empty, which the users of the list test for.
    allobj.assign(kPointCount, nullptr);
    points.assign(kPointCount, nullptr);
    for (int i = 1; i <= kPointCount; ++i) {
        points[static_cast<std::size_t>(i - 1)] = world().find("My/BullitPoint/point" + std::to_string(i));
    }
}

void MyPlayerUIMgr::update() {
    // Nothing happens until AtoShoot() has switched automatic fire on.
    if (!isatoshoot) return;
    // The game setup spawns the player after the scene is written: take its inventory when it is there.
    if (!myPrTopDownCharInventory) {
        if (engine::GameObject* player = world().findWithTag("Player")) {
            myPrTopDownCharInventory = player->getComponentInChildren<PrTopDownCharInventory>();
        }
    }
    if (!myPrTopDownCharInventory) return;
    // One repeating shot at a time: a new one is started only when none is pending.
    if (!myPrTopDownCharInventory->isInvoking(kOnBtnClickShoot)) myPrTopDownCharInventory->OnBtnClickShootDown();
}

// Hides both shooting buttons along with the switch, as nothing in this class turns automatic fire
// off again.
void MyPlayerUIMgr::AtoShoot() {
    if (btnatoshoot) btnatoshoot->setActive(false);
    if (btnshoot) btnshoot->setActive(false);
    isatoshoot = true;
}

// ---- taps and building ----------------------------------------------------------------------------------

void MyPlayerUIMgr::OnMovePlaneClickUp() {
    engine::Camera* camera = engine::Camera::mainCamera(world());
    if (!camera) return;
    const engine::Vector2 pointer = world().service<engine::InputSystem>().mousePosition();
    const engine::Ray ray = camera->screenPointToRay({pointer.x, pointer.y, 0});
    engine::RaycastHit hit;
    if (!world().service<engine::PhysicsWorld>().raycast(ray.origin, ray.direction, hit, kTapDistance,
                                                        engine::kAllLayers)) {
        return;
    }
    if (hit.gameObject) tapObject(*hit.gameObject);
}

void MyPlayerUIMgr::tapObject(engine::GameObject& hit) {
    if (hit.tag() != "mybullit") {
        log().info(hit.name());
        return;
    }
    // "point4" becomes index 3. A name without a number becomes -1, which validPoint() rejects.
    const int index = pointNumberOf(hit.name()) - 1;
    log().info(std::to_string(index));
    // A point name without its number selects nothing.
    if (!validPoint(index)) return;
    curPoint = index;
    if (!Pages.empty() && Pages[0]) Pages[0]->setActive(true);
}

void MyPlayerUIMgr::OnBtnMoney1() { build(0); }

void MyPlayerUIMgr::OnBtnMoney2() { build(1); }

void MyPlayerUIMgr::build(int kind) {
    const std::size_t k = static_cast<std::size_t>(kind);
    // Everything that can refuse the building is tested before UpdateCoin(), so a refused press
    // costs nothing.
    if (coin < kPrice[k] || !validPoint(curPoint) || k >= initobj.size() || !initobj[k]) return;
    const std::size_t p = static_cast<std::size_t>(curPoint);
    // An occupied point takes no second building.
    if (allobj[p]) return;
    UpdateCoin(-kPrice[k]);
    engine::GameObject* point = points[p].get();
    // The point is hidden while the building stands on it; ShowBullitPoint() brings it back after
    // the building is destroyed.
    if (point) point->setActive(false);
    engine::GameObject& building = world().instantiate(*initobj[k]);
    allobj[p] = &building;
    const engine::Vector3 spot = point ? point->transform().position() : engine::Vector3::zero();
    // Kind 1 is raised by 0.1, while kind 0 sits at height 0. If the point object is missing, the
    // building goes to the origin.
    building.transform().setPosition({spot.x, kind == 0 ? 0.0f : 0.1f, spot.z});
    building.setActive(true);
    if (!Pages.empty() && Pages[0]) Pages[0]->setActive(false);
}

// Closes the menu without building and makes sure the chosen point is visible. curPoint keeps its
// value.
void MyPlayerUIMgr::OnOther2BtnClick() {
    if (validPoint(curPoint) && points[static_cast<std::size_t>(curPoint)]) {
        points[static_cast<std::size_t>(curPoint)]->setActive(true);
    }
    if (!Pages.empty() && Pages[0]) Pages[0]->setActive(false);
}

// Negative amounts spend. There is no lower limit here, so the caller has to compare the balance
// first, as build() does.
void MyPlayerUIMgr::UpdateCoin(int num) {
    coin += num;
    if (cointext) cointext->text = std::to_string(coin);
}

// ---- enemies and destroyed buildings ----------------------------------------------------------------------

std::vector<int> MyPlayerUIMgr::GetTargetList() const {
    // Collects slot numbers rather than objects: with buildings on the first and fourth point the
    // result is 0 and 3.
    std::vector<int> standing;
    for (std::size_t i = 0; i < allobj.size(); ++i) {
        if (allobj[i]) standing.push_back(static_cast<int>(i));
    }
    return standing;
}

void MyPlayerUIMgr::SetEnemyTarget() {
    for (engine::GameObject* enemy : world().findGameObjectsWithTag("Enemy")) {
        auto* ai = enemy->getComponent<PrEnemyAI>();
        // Enemies that already have a target keep it, including those sent after the player before
        // any building stood.
        if (!ai || ai->towerDefenseTarget) continue;
        const std::vector<int> standing = GetTargetList();
        if (standing.empty()) {
            ai->towerDefenseTarget = Player;
            continue;
        }
        // The random number picks a place in the list of standing slots, not a slot itself: with 0
        // and 3 standing, a draw of 1 means slot 3. Each enemy draws separately, so a group can
        // spread over several buildings.
        const int pick = standing[static_cast<std::size_t>(world().random().index(static_cast<int>(standing.size())))];
        ai->towerDefenseTarget = &allobj[static_cast<std::size_t>(pick)]->transform();
    }
}

void MyPlayerUIMgr::ShowBullitPoint(int teamid) {
    log().info("ssss" + std::to_string(teamid));
    // The building keeps its own team; the point shown again is the one whose building was destroyed.
    for (std::size_t i = 0; i < allobj.size() && i < points.size(); ++i) {
        const engine::Ref<engine::GameObject>& building = allobj[i];
        const auto* actor = building ? building->getComponentInChildren<PrDestroyableActor>(true) : nullptr;
        // Skips points whose building still stands, and a building without a PrDestroyableActor
        // counts as standing. An empty slot passes, so a building already removed from the world
        // frees its point too.
        if (building && !(actor && actor->Destroyed)) continue;
        if (points[i]) points[i]->setActive(true);
    }
}

bool MyPlayerUIMgr::validPoint(int index) const {
    // The size test also refuses every index before start() has filled the list.
    return index >= 0 && index < kPointCount && static_cast<std::size_t>(index) < points.size();
}

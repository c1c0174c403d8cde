// Build points, buildings and the upgrade page of the base economy manager.
#include <charconv>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/app/advertising.h"
#include "game/app/saved_data.h"
#include "game/data/messages.h"
#include "game/economy/bullite_point.h"
#include "game/economy/data_mgr.h"
#include "game/economy/door_manager.h"
#include "game/economy/tables.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/turret.h"

namespace Advertising = Zorvin::Advertising;

namespace {

constexpr float kTapDistance = 1000;
// Panel describing the building as it stands now. The lower panels carry the upgrade offers,
// indexed by page kind, and CloseUpPage() loops up to this index, so it has to stay the highest
// one in use.
constexpr std::size_t kCurrentPanel = 4;

// The door ID after the "_" of a door's name, or 0 when there is none.
int doorIdOf(const std::string& name) {
    // The whole rest of the name after the first "_" has to be a number: "Door_3" gives 3, while
    // "Door_3b" and "Door_" give 0. door() turns 0 into null, so such a door opens no page.
    const std::size_t mark = name.find('_');
    if (mark == std::string::npos) return 0;
    const std::string_view digits = std::string_view(name).substr(mark + 1);
    int id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    return error == std::errc() && end == digits.data() + digits.size() ? id : 0;
}

// These are the same two tests tapObject() branches on. A new kind of tappable object has to be
// added in both places, or a volume listed before it swallows the tap.
bool isTapTarget(const engine::GameObject& g) {
    return g.tag() == "mybullit" || g.name().find("Door") != std::string::npos;
}

engine::Text* childText(engine::Transform& parent, int index) {
    engine::Transform* c = parent.child(index);
    return c ? c->gameObject().getComponentInChildren<engine::Text>(true) : nullptr;
}

}  // namespace

// ---- taps on the play area -----------------------------------------------------------------------------

void MyDataMgr::OnMovePlaneClickUp() {
    engine::Camera* camera = engine::Camera::mainCamera(world());
    if (!camera) return;
    const engine::Vector2 pointer = world().service<engine::InputSystem>().mousePosition();
    const engine::Ray ray = camera->screenPointToRay({pointer.x, pointer.y, 0});
    // All hits along the ray are collected, not just one, so that the loop below can look past
    // objects that don't react to taps.
    const std::vector<engine::RaycastHit> hits = world().service<engine::PhysicsWorld>().raycastAll(
        ray.origin, ray.direction, kTapDistance, engine::kAllLayers);
    if (hits.empty()) return;
    // A turret's detection sphere encloses its own point: a point or door behind such a volume still takes the tap.
    for (const engine::RaycastHit& hit : hits) {
        if (hit.gameObject && isTapTarget(*hit.gameObject)) {
            tapObject(*hit.gameObject);
            return;
        }
    }
    // No hit was a tap target, so tapObject() merely logs the name of this one.
    if (hits.front().gameObject) tapObject(*hits.front().gameObject);
}

void MyDataMgr::tapObject(engine::GameObject& hit) {
    if (hit.tag() == "mybullit") {
        log().info("点击建筑点");
        // Remembered before the component is looked up, because build() places the next building
        // on curBullit.
        curBullit = &hit;
        bullitpointscr = hit.getComponent<MyBullitePoint>();
        // A point gets its MyBullitePoint from build(), so a missing one means nothing was built
        // here and the build menu opens instead of the upgrade page.
        if (!bullitpointscr) {
            showAt(Pages, 0, true);
            return;
        }
        if (bullitpointscr->curLevel >= economy::kMaxLevel) return;
        OpenUpPage(bullitpointscr->bulliteType, 0);
        return;
    }
    if (hit.name().find("Door") != std::string::npos) {
        log().info("点击门");
        OpenUpPage(kDoorPage, doorIdOf(hit.name()));
        return;
    }
    log().info("点击到其他" + hit.name());
}

// ---- building ---------------------------------------------------------------------------------------------

void MyDataMgr::OnBtnMoney1() { build(MyBullitePoint::kTurret); }

void MyDataMgr::OnBtnMoney2() { build(MyBullitePoint::kGoldProducer); }

void MyDataMgr::OnBtnMoney3() { build(MyBullitePoint::kOilProducer); }

// The kind counts from 1 and must stay within 1 to 3, since kBuildPrice is read before any check:
// kind 2 gives index 1 and a price of 20.
void MyDataMgr::build(int kind) {
    Advertising::requestInterstitial();
    const std::size_t index = static_cast<std::size_t>(kind - 1);
    const int price = kBuildPrice[index];
    // The balance itself is compared, also with unlimited gold; a point already built on takes no second building.
    if (_coin < price || !curBullit || !curBullit->activeInHierarchy() || curBullit->getComponent<MyBullitePoint>()) return;
    // The prefab is checked before the gold is taken, so a missing entry costs the player nothing.
    if (index >= initobj.size() || !initobj[index]) return;
    UpdateCoin(-price);
    // This component marks the point as occupied. Later taps on it lead to the upgrade page, and
    // another press in the build menu is refused by the check above.
    auto* point = curBullit->addComponent<MyBullitePoint>();
    engine::InstantiateOptions at;
    at.parent = bullitroot.get();
    engine::GameObject& building = world().instantiate(*initobj[index], at);
    point->bullit = &building;
    point->bulliteType = kind;
    point->curLevel = 1;
    const engine::Vector3 spot = curBullit->transform().position();
    // Only x and z come from the point; the building stands at height 0 whatever the point's own
    // height.
    building.transform().setPosition({spot.x, 0, spot.z});
    MyBullitePoint::showMarker(*curBullit, false);
    building.setActive(true);
    showAt(Pages, 0, false);
}

// ---- the upgrade page ---------------------------------------------------------------------------------

void MyDataMgr::OpenUpPage(int type, int doorid) {
    // Panels left from an earlier page never show beside this one.
    for (std::size_t i = 0; i < changeBtn.size(); ++i) showAt(changeBtn, i, false);
    // Both values outlive this call: UpBullitfunction() reads them after a rewarded video to know
    // what to upgrade.
    uptype = type;
    _doorid = doorid;
    if (type == kDoorPage) {
        openDoorPage(doorid);
    } else if (type >= MyBullitePoint::kTurret && type <= MyBullitePoint::kOilProducer) {
        openBuildingPage(type);
    }
}

void MyDataMgr::openDoorPage(int doorid) {
    MyDoorManager* d = door(doorid);
    if (!d) return;
    // The row after the current level holds gold, oil and hit points, in that order. At the top
    // level there is no such row and the page stays closed.
    const auto* next = economy::levelRow(economy::doorlist, d->curlevel + 1);
    if (!next) return;
    const int gold = (*next)[0], oil = (*next)[1];
    showAt(changeBtn, 0, true);
    panelText(0, "提升等级=" + std::to_string(d->curlevel + 1) + "\n血量=" + std::to_string((*next)[2]));
    // The prices are fixed when the page opens, but the door is looked up again on the press, as
    // it may have fallen meanwhile. pay() comes last in the condition because it is the step that
    // takes the money.
    panelAction(0, [this, doorid, gold, oil] {
        // A door that would refuse the upgrade is not charged.
        MyDoorManager* target = door(doorid);
        if (!target || !target->acceptsUpgrade() || !pay(gold, oil)) return;
        CloseUpPage();
        broadcastMessage(kUpDoorLevel, doorid);
    }, gold, oil);
    showAt(Pages, 1, true);
}

void MyDataMgr::openBuildingPage(int type) {
    // This check keeps the level between 1 and one below the maximum. The row lookups below are
    // dereferenced without a null test and rely on it.
    if (!canUpgradePoint(bullitpointscr)) return;
    const int level = bullitpointscr->curLevel;
    // The building type doubles as the panel index, so the order of changeBtn has to follow the
    // type constants.
    const std::size_t panel = static_cast<std::size_t>(type);
    int gold = 0, oil = 0;
    std::string offer, current;
    if (type == MyBullitePoint::kTurret) {
        const auto& now = *economy::levelRow(economy::bullit1, level);
        const auto& next = *economy::levelRow(economy::bullit1, level + 1);
        gold = next[2];
        oil = next[3];
        offer = "提升等级=" + std::to_string(level + 1) + "\n攻击力=" + std::to_string(next[1]) + "\n攻击范围=" +
                std::to_string(next[4]);
        current = "建筑等级=" + std::to_string(level) + "\n攻击力=" + std::to_string(now[1]) + "\n攻击范围=" +
                  std::to_string(now[4]);
    } else {
        const auto& now = *economy::levelRow(economy::bullit2, level);
        const auto& next = *economy::levelRow(economy::bullit2, level + 1);
        const char* output = type == MyBullitePoint::kGoldProducer ? "\n每秒产金=" : "\n每秒产油=";
        // Costs sit one column earlier than in the turret table: here 1 is gold, 2 oil and 3 the
        // output, there 1 is attack, 2 gold, 3 oil and 4 range.
        gold = next[1];
        oil = next[2];
        offer = "提升等级=" + std::to_string(level + 1) + output + std::to_string(next[3]);
        current = "建筑等级=" + std::to_string(level) + output + std::to_string(now[3]);
    }
    showAt(changeBtn, panel, true);
    showAt(changeBtn, kCurrentPanel, true);
    panelText(panel, offer);
    panelText(kCurrentPanel, current);
    // The buttons keep their own reference, so they act on the building this page was opened for
    // even if bullitpointscr has moved on to another point.
    const engine::Ref<MyBullitePoint> point = bullitpointscr;
    panelAction(panel, [this, point, gold, oil] {
        // A building that fell while the page was open is not charged.
        if (!canUpgradePoint(point) || !pay(gold, oil)) return;
        CloseUpPage();
        upgradePoint(*point);
    }, gold, oil);
    // Demolition returns a fixed 10 gold and 5 oil at any level. No prices are passed, so the
    // price labels of this panel are left alone.
    panelAction(kCurrentPanel, [this, point] {
        CloseUpPage();
        UpdateCoin(kRefundGold);
        UpdateOil(kRefundOil);
        if (point && point->bullit) destroy(point->bullit.get());
    });
    showAt(Pages, 1, true);
}

// The way to upgrade without paying: the reward callback goes to UpBullitfunction(), which never
// calls pay().
void MyDataMgr::OnButtonUPADclick() {
    Advertising::rewardedVideo(engine::Ref<engine::Component>(this), [this] { UpBullitfunction(); });
}

void MyDataMgr::UpBullitfunction() {
    // No check is needed on this side, because the door with this ID tests acceptsUpgrade() itself
    // when the message arrives.
    if (uptype == kDoorPage) {
        CloseUpPage();
        broadcastMessage(kUpDoorLevel, _doorid);
        return;
    }
    if (uptype < MyBullitePoint::kTurret || uptype > MyBullitePoint::kOilProducer) return;
    CloseUpPage();
    // A second answer never lifts a building past level 10.
    if (canUpgradePoint(bullitpointscr)) upgradePoint(*bullitpointscr);
}

void MyDataMgr::CloseUpPage() {
    for (std::size_t i = 0; i <= kCurrentPanel; ++i) showAt(changeBtn, i, false);
    showAt(Pages, 1, false);
}

void MyDataMgr::CloseBuildPage() { showAt(Pages, 0, false); }

// ---- helpers -----------------------------------------------------------------------------------------------

bool MyDataMgr::pay(int gold, int oil) {
    // Both balances are checked before either is charged.
    const bool goldOk = curmodetype == Zorvin::SavedData::UnlimitedGold || _coin >= gold;
    // With 40 gold and 3 oil, an upgrade for 30 gold and 5 oil stops here and the gold stays at
    // 40. Charging first would lose the gold when the oil falls short.
    if (!goldOk || _oil < oil) return false;
    return UseCoin(gold) && UseOil(oil);
}

// Tested when the page opens and again when an upgrade is carried out, since the building can be
// destroyed or raised in between.
bool MyDataMgr::canUpgradePoint(const engine::Ref<MyBullitePoint>& point) const {
    return point && point->bullit && point->curLevel >= 1 && point->curLevel < economy::kMaxLevel;
}

// IDs count from 1, so door 1 is doormgr[0]. The list has to be in ID order, because the upgrade
// message is matched against the door's own ID and not its place in the list.
MyDoorManager* MyDataMgr::door(int doorid) const {
    if (doorid < 1 || static_cast<std::size_t>(doorid) > doormgr.size()) return nullptr;
    return doormgr[static_cast<std::size_t>(doorid - 1)].get();
}

// Callers must have passed canUpgradePoint() first: the building and the next table row are
// dereferenced unchecked.
void MyDataMgr::upgradePoint(MyBullitePoint& point) {
    const int level = point.curLevel;
    point.curLevel += 1;
    engine::GameObject& building = *point.bullit;
    if (point.bulliteType == MyBullitePoint::kTurret) {
        const auto& next = *economy::levelRow(economy::bullit1, level + 1);
        // The turret component is expected on the first child of the building, not on its root.
        // Without it the level still rises, but range and attack stay as they were.
        engine::Transform* first = building.transform().child(0);
        PrTurret* turret = first ? first->gameObject().getComponent<PrTurret>() : nullptr;
        if (turret) turret->UpBullit1(next[4], level + 1, next[1]);
        return;
    }
    auto* actor = building.getComponentInChildren<PrDestroyableActor>(true);
    if (actor && actor->text3d) actor->text3d->text = "Lv:" + std::to_string(point.curLevel);
}

void MyDataMgr::panelText(std::size_t panel, const std::string& text) {
    if (panel >= changeBtn.size() || !changeBtn[panel]) return;
    if (engine::Text* t = childText(changeBtn[panel]->transform(), 2)) t->text = text;
}

// Relies on the panel layout: child 3 is the button, and inside it child 1 shows the gold price
// and child 3 the oil price.
void MyDataMgr::panelAction(std::size_t panel, std::function<void()> action, int gold, int oil) {
    if (panel >= changeBtn.size() || !changeBtn[panel]) return;
    engine::Transform* buttonObject = changeBtn[panel]->transform().child(3);
    if (!buttonObject) return;
    if (auto* button = buttonObject->gameObject().getComponent<engine::Button>()) {
        // Panels are reused from page to page. Without this, one press would also run the actions
        // of pages opened earlier and charge for them.
        button->onClick.removeAllListeners();
        button->onClick.addListener(std::move(action));
    }
    if (gold < 0) return;
    if (engine::Text* t = childText(*buttonObject, 1)) t->text = std::to_string(gold);
    if (engine::Text* t = childText(*buttonObject, 3)) t->text = std::to_string(oil);
}

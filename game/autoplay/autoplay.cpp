#include "game/autoplay/autoplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/nav/navigation_world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"
#include "game/combat/char_inventory.h"
#include "game/combat/fighter.h"
#include "game/combat/weapon.h"
#include "game/devices/door_manager.h"
#include "game/devices/pickup_object.h"
#include "game/devices/usable_device.h"
#include "game/economy/bullite_point.h"
#include "game/economy/data_mgr.h"
#include "game/economy/door_manager.h"
#include "game/economy/tables.h"
#include "game/enemies/destroyable_actor.h"
#include "game/levels/end_level_zone.h"
#include "game/levels/game_setup.h"
#include "game/levels/my_game_setup.h"
#include "game/levels/objective.h"
#include "game/levels/objectives_manager.h"
#include "game/player/char_controller.h"

namespace autoplay {
namespace {

// Control-map entries the bot presses.
constexpr int kMoveX = 0;
constexpr int kMoveY = 1;
constexpr int kLookX = 2;
constexpr int kLookY = 3;
constexpr int kReload = 5;
constexpr int kUse = 11;
constexpr int kFire = 15;

// The bot decides every few frames and steers in between, as a person's attention does.
constexpr int kThinkFrames = 6;
constexpr int kLookAroundFrames = 60;
constexpr float kSightRange = 16;
constexpr float kTargetRange = 11;
constexpr float kEyeHeight = 1.2f;
constexpr float kCornerReached = 0.6f;
// Survival: how near the foes may come (while healthy, and once below half health), and how far a
// step back looks.
constexpr float kKeepAway = 14.5f;
constexpr float kKeepAwayHurt = 17;
constexpr float kStepBack = 4;
constexpr int kStepBackDirections = 16;

// What lies tagged "Pickup": the item kinds, and anything else the use button takes from (a weapon stand).
enum PickupKind { kWeaponPickup, kHealthPickup, kAmmoPickup, kKeyPickup, kOtherPickup };

float flatDistance(engine::Vector3 a, engine::Vector3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool isKind(const engine::GameObject& g, int kind) {
    switch (kind) {
        case kWeaponPickup: return g.getComponent<PrPickupWeapon>() != nullptr;
        case kHealthPickup: return g.getComponent<PrPickupHealth>() != nullptr;
        case kAmmoPickup: return g.getComponent<PrPickupAmmo>() != nullptr;
        case kKeyPickup: return g.getComponent<PrPickupKey>() != nullptr;
        case kOtherPickup: return g.getComponent<PrPickupObject>() == nullptr;
        default: return false;
    }
}

int keysFor(const PrTopDownCharInventory& player, PrUsableDevice::Key key) {
    switch (key) {
        case PrUsableDevice::Key::None: return 1;
        case PrUsableDevice::Key::Blue: return player.BlueKeys + player.FullKeys;
        case PrUsableDevice::Key::Yellow: return player.YellowKeys + player.FullKeys;
        case PrUsableDevice::Key::Red: return player.RedKeys + player.FullKeys;
    }
    return 0;
}

// Something on the other side that still fights: an enemy, a practice dummy, a player of another team.
bool hostile(const engine::GameObject& g, const PrTopDownCharInventory& player) {
    const combat::Fighter* fighter = &g == &player.gameObject() ? nullptr : combat::fighterOf(g);
    return fighter && fighter->fighterAlive() && fighter->fighterTeam() != player.team;
}

// Every hostile the player could shoot at.
std::vector<const engine::GameObject*> foesOf(const engine::World& world, const PrTopDownCharInventory& player) {
    std::vector<const engine::GameObject*> out;
    for (const char* tag : {"Enemy", "Player"}) {
        for (const engine::GameObject* g : world.findGameObjectsWithTag(tag)) {
            if (hostile(*g, player)) out.push_back(g);
        }
    }
    return out;
}

engine::GameObject* activeObject(engine::World& world, const std::string& name) {
    engine::GameObject* g = world.find(name);
    return g && g->activeInHierarchy() ? g : nullptr;
}

// The whole number a label shows, or -1.
int shownNumber(const engine::GameObject* g) {
    const auto* text = g ? g->getComponentInChildren<engine::Text>(true) : nullptr;
    if (!text) return -1;
    int value = -1;
    const std::string& s = text->text;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size() ? value : -1;
}

}  // namespace

// What the scene holds that the bot reads all the time, looked up once a second rather than each
// frame (a look-up by type walks every object). References read empty once their targets are gone.
struct Autoplay::Seen {
    engine::Ref<PrGameSetup> setup;
    engine::Ref<MyPrGameSetup> mySetup;
    engine::Ref<MyDataMgr> economy;
    engine::Ref<PrObjectivesManager> objectives;
    engine::Ref<PrEndLevelZone> endZone;
    std::vector<engine::Ref<PrUsableDevice>> devices;
    std::vector<engine::Ref<MyDoorManager>> doors;
    std::vector<engine::Ref<PrTopDownCharInventory>> characters;

    void lookAround(const engine::World& world) {
        setup = world.findObjectOfType<PrGameSetup>();
        mySetup = world.findObjectOfType<MyPrGameSetup>();
        economy = world.findObjectOfType<MyDataMgr>();
        objectives = world.findObjectOfType<PrObjectivesManager>();
        endZone = world.findObjectOfType<PrEndLevelZone>();
        devices.clear();
        for (PrUsableDevice* d : world.findObjectsOfType<PrUsableDevice>()) devices.emplace_back(d);
        doors.clear();
        for (MyDoorManager* d : world.findObjectsOfType<MyDoorManager>()) doors.emplace_back(d);
        characters.clear();
        for (PrTopDownCharInventory* c : world.findObjectsOfType<PrTopDownCharInventory>()) characters.emplace_back(c);
    }
    // The players' characters: the game setup's own list where there is one, as it spawns and
    // removes them.
    std::vector<PrTopDownCharInventory*> players() const {
        std::vector<PrTopDownCharInventory*> out;
        auto add = [&](const engine::Ref<PrTopDownCharInventory>& c) {
            if (c) out.push_back(c.get());
        };
        if (setup) std::for_each(setup->playersInventorys.begin(), setup->playersInventorys.end(), add);
        else if (mySetup) add(mySetup->playersInventorys);
        else std::for_each(characters.begin(), characters.end(), add);
        return out;
    }
};

Autoplay::Autoplay(engine::World& world, Hands& hands, std::uint64_t seed)
    : world_(world), hands_(hands), random_(seed), seen_(std::make_unique<Seen>()) {}

Autoplay::~Autoplay() = default;

float Autoplay::chance() {
    return static_cast<float>(static_cast<double>(random_() >> 11) / 9007199254740992.0);
}

void Autoplay::update() {
    ++frame_;
    if (world_.activeScene().name() != scene_) resetScene();
    if (frame_ % kLookAroundFrames == 0) seen_->lookAround(world_);
    if (tapping_) {
        hands_.pointerUp(0, tapPoint_);
        tapping_ = false;
        return;
    }
    // A level has a game setup or at least the on-screen joystick (which goes with a fallen player's
    // controls); menus may hold characters too, as previews.
    const bool level = seen_->setup || seen_->mySetup || activeObject(world_, "joystickArea");
    if (level) playLevel();
    else playMenus();
}

void Autoplay::resetScene() {
    scene_ = world_.activeScene().name();
    seen_->lookAround(world_);
    for (Slot& s : slots_) letGo(s);
    slots_ = {};
    opened_.clear();
    givenUp_.clear();
    menuWait_ = 30;
    buildWait_ = 60;
    endedFor_ = 0;
    allDownFor_ = 0;
}

// Takes the slot's hands off every control it holds.
void Autoplay::letGo(Slot& slot) {
    if (slot.fingerDown) hands_.pointerUp(kStickFinger, slot.stickAt);
    slot.fingerDown = false;
    if (slot.firing && slot.player == 1) hands_.pointerUp(kShootFinger, slot.shootAt);
    if (slot.inputs.size() > kFire) {
        for (int axis : {kLookX, kLookY}) hands_.setAxis(slot.inputs[axis], 0);
        if (slot.player >= 2) {
            for (int axis : {kMoveX, kMoveY}) hands_.setAxis(slot.inputs[axis], 0);
            if (slot.firing) hands_.setButton(slot.inputs[kFire], false);
        }
    }
    slot.firing = false;
    slot.moving = false;
}

// ---- menus ------------------------------------------------------------------------------------------

void Autoplay::playMenus() {
    if (--menuWait_ > 0) return;
    menuWait_ = 45;
    // The first of these on screen is the way on: consent, the start page, a play mode, a result page.
    static const char* const kWayOn[] = {"btn_ok", "BtnStartGame", "mode0", "ResultBtn"};
    for (const char* name : kWayOn) {
        if (tapControl(name)) return;
    }
    // The title menu and the lobby answer player 1's use button.
    hands_.tap("Use");
}

bool Autoplay::tapControl(const std::string& name) {
    engine::GameObject* g = activeObject(world_, name);
    auto* rect = g ? g->getComponent<engine::RectTransform>() : nullptr;
    if (!rect) return false;
    const engine::Rect r = rect->screenRect();
    tapAt({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    return true;
}

void Autoplay::tapAt(engine::Vector2 at) {
    hands_.pointerDown(0, at);
    tapPoint_ = at;
    tapping_ = true;
}

// ---- a level ----------------------------------------------------------------------------------------

void Autoplay::playLevel() {
    std::array<PrTopDownCharInventory*, 4> bySlot{};
    for (PrTopDownCharInventory* p : seen_->players()) {
        const int n = p->charController ? p->charController->playerNmb : 0;
        if (n >= 1 && n <= 4 && !bySlot[static_cast<std::size_t>(n - 1)]) bySlot[static_cast<std::size_t>(n - 1)] = p;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        PrTopDownCharInventory* player = bySlot[i];
        if (!player) {
            letGo(slot);
            // A player whose fallen character is gone comes back by the start button, where the mode allows.
            if (slot.character && --slot.startWait <= 0) {
                slot.startWait = 180;
                hands_.tap("Player" + std::to_string(i + 1) + "Start");
            }
            continue;
        }
        slot.player = static_cast<int>(i) + 1;
        if (slot.character != player) {
            // A new character (a start or a respawn): where it stands is home.
            letGo(slot);
            slot.character = player;
            slot.home = player->transform().position();
            slot.inputs = player->charController ? player->charController->playerCtrlMap : std::vector<std::string>{};
        }
        if (slot.inputs.size() <= kFire) continue;
        pressOnAfterTheEnd(slot, *player);
        if (player->isDead) {
            letGo(slot);
            continue;
        }
        if ((frame_ + static_cast<long>(i)) % kThinkFrames == 0) think(slot, *player);
        act(slot, *player);
    }
    restartWhenAllDown(bySlot);
    MyDataMgr* economy = seen_->economy.get();
    if (!economy) return;
    if (!economy->ended()) {
        build(*economy);
        return;
    }
    // The result page: read it a moment, then go on.
    if (++endedFor_ % 180 == 0) tapControl("ResultBtn");
}

// After a level ends, or a player has died where the mode lets them back, the start button goes on.
void Autoplay::pressOnAfterTheEnd(Slot& slot, PrTopDownCharInventory& player) {
    const PrGameSetup* setup = seen_->setup.get();
    const bool over = setup && setup->stage != PrGameSetup::GameStage::inGame;
    if (!over && !player.isDead) {
        slot.startWait = 180;
        return;
    }
    if (--slot.startWait > 0) return;
    slot.startWait = 180;
    if (over) letGo(slot);
    hands_.tap("Player" + std::to_string(slot.player) + "Start");
}

// Outside the death matches the start button brings no fallen player back (survival never ends by
// itself; without lives a mission says to use F5): once every player is down, the desktop's new-match
// key (F5 for one player to F8 for four) starts again. A base-defence level ends on its own instead.
void Autoplay::restartWhenAllDown(const std::array<PrTopDownCharInventory*, 4>& players) {
    const PrGameSetup* setup = seen_->setup.get();
    using M = PrGameSetup::GameMode;
    const bool startBringsBack = !setup || setup->mode == M::DeathMatch || setup->mode == M::TeamDeathMatch ||
                                 seen_->economy;
    // The fallen may lie there or be gone already.
    const bool anyoneUp = std::any_of(players.begin(), players.end(), [](const PrTopDownCharInventory* p) { return p && !p->isDead; });
    if (startBringsBack || anyoneUp) {
        allDownFor_ = 0;
        return;
    }
    if (++allDownFor_ < 300) return;
    allDownFor_ = 0;
    hands_.tapKey("F" + std::to_string(4 + std::clamp(setup->actualPlayerCount, 1, 4)));
}

void Autoplay::think(Slot& slot, PrTopDownCharInventory& player) {
    const engine::Vector3 at = player.transform().position();
    // Standing still while meaning to walk: something is in the way; step aside for a moment.
    if (slot.moving && !player.UsingObject && flatDistance(at, slot.lastPosition) < 0.05f) {
        if (++slot.stillThinks >= 8) {
            const float a = chance() * 6.2831853f;
            slot.unstickDirection = {std::cos(a), std::sin(a)};
            slot.unstickFrames = 40;
            slot.stillThinks = 0;
        }
    } else {
        slot.stillThinks = 0;
    }
    slot.lastPosition = at;
    chooseGoal(slot, player);
    chooseTarget(slot, player);
    slot.path.clear();
    const auto* nav = world_.findService<engine::NavigationWorld>();
    if (slot.hasGoal && nav && nav->isBaked()) nav->calculatePath(at, slot.goal, slot.path);
}

void Autoplay::chooseGoal(Slot& slot, PrTopDownCharInventory& player) {
    slot.hasGoal = false;
    const PrWeapon* weapon = player.currentWeapon();
    if (!weapon && (goToPickup(slot, player, kWeaponPickup) || goToPickup(slot, player, kOtherPickup))) return;
    if (player.ActualHealth * 5 < player.Health * 2 && goToPickup(slot, player, kHealthPickup)) return;
    if (weapon && weapon->ActualClips == 0 && weapon->ActualBullets * 3 < weapon->Bullets &&
        goToPickup(slot, player, kAmmoPickup)) {
        return;
    }
    // In base defence the player holds the room: outside it the room's build points close and the
    // enemies on the march come for the player.
    if (seen_->economy) {
        setGoal(slot, slot.home, 1.5f, false);
        return;
    }
    if (survival()) {
        holdTheMiddle(slot, player);
        return;
    }
    if (goToPickup(slot, player, kKeyPickup)) return;
    if (goToDevice(slot, player)) return;
    if (goToObjective(slot, player)) return;
    if (goToEnemy(slot, player)) return;
    wander(slot, player);
}

bool Autoplay::survival() const {
    const PrGameSetup* setup = seen_->setup.get();
    return setup && setup->mode == PrGameSetup::GameMode::Survival;
}

// Survival's enemies come from every side and shoot only from nearer than the player's rifle hits: the
// player keeps them at the edge of its range, stepping back to wherever lies farthest from them, and
// between the fights returns to the middle, where it came in.
void Autoplay::holdTheMiddle(Slot& slot, const PrTopDownCharInventory& player) {
    const engine::Vector3 at = player.transform().position();
    const std::vector<const engine::GameObject*> foes = foesOf(world_, player);
    auto nearest = [&](engine::Vector3 p) {
        float d = std::numeric_limits<float>::max();
        for (const engine::GameObject* g : foes) d = std::min(d, flatDistance(p, g->transform().position()));
        return d;
    };
    // Hurt, it keeps them farther, trading some of its own hits for fewer of theirs.
    const float keepAway = player.ActualHealth * 2 < player.Health ? kKeepAwayHurt : kKeepAway;
    if (nearest(at) >= keepAway) {
        if (foes.empty() || flatDistance(at, slot.home) > kTargetRange) setGoal(slot, slot.home, 1.5f, false);
        return;
    }
    const auto* nav = world_.findService<engine::NavigationWorld>();
    engine::Vector3 best = at;
    float bestScore = -std::numeric_limits<float>::max();
    for (int i = 0; i < kStepBackDirections; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / kStepBackDirections;
        engine::Vector3 spot = at + engine::Vector3{std::cos(a) * kStepBack, 0, std::sin(a) * kStepBack};
        engine::NavMeshHit hit;
        if (nav && nav->isBaked()) {
            if (!nav->samplePosition(spot, 1, hit)) continue;
            spot = hit.position;
        }
        // Far from the foes, and not cornered far from the middle.
        const float score = std::min(nearest(spot), keepAway + 2) - 0.3f * flatDistance(spot, slot.home);
        if (score > bestScore) {
            bestScore = score;
            best = spot;
        }
    }
    setGoal(slot, best, 0.5f, false);
}

void Autoplay::setGoal(Slot& slot, engine::Vector3 at, float arrive, bool useThere) {
    slot.goal = at;
    slot.hasGoal = true;
    slot.arrive = arrive;
    slot.useThere = useThere;
}

bool Autoplay::reachable(engine::Vector3 from, engine::Vector3 to) const {
    engine::NavMeshPath path;
    // Reading only: a navigation the world does not run yet is never started from here (it would bake
    // early). Without a mesh every place counts as in reach.
    const auto* nav = world_.findService<engine::NavigationWorld>();
    if (!nav || !nav->isBaked()) return true;
    if (nav->calculatePath(from, to, path)) return true;
    // A goal beside the mesh (a terminal on a wall) counts when the path ends close to it.
    return path.status == engine::NavMeshPathStatus::Partial && !path.corners.empty() &&
           flatDistance(path.corners.back(), to) < 1.2f;
}

bool Autoplay::goToPickup(Slot& slot, const PrTopDownCharInventory& player, int kind) {
    const engine::Vector3 at = player.transform().position();
    const engine::GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (engine::GameObject* g : world_.findGameObjectsWithTag("Pickup")) {
        if (!isKind(*g, kind)) continue;
        const float d = flatDistance(at, g->transform().position());
        if (d < bestDistance && reachable(at, g->transform().position())) {
            best = g;
            bestDistance = d;
        }
    }
    if (!best) return false;
    setGoal(slot, best->transform().position(), 0.3f, true);
    return true;
}

bool Autoplay::goToDevice(Slot& slot, const PrTopDownCharInventory& player) {
    const engine::Vector3 at = player.transform().position();
    for (const engine::Ref<PrUsableDevice>& ref : seen_->devices) {
        PrUsableDevice* device = ref.get();
        if (!device || !device->IsEnabled || keysFor(player, device->KeyType) <= 0) continue;
        // A device is worth a use while the door it opens is still shut.
        const auto* door = device->AffectedTarget ? device->AffectedTarget->getComponent<PrDoorManager>() : nullptr;
        if (!door || std::find(opened_.begin(), opened_.end(), device) != opened_.end()) continue;
        // Once its door has opened the device is done with: another use would only work it again.
        if (door->IsActive) {
            if (device->KeyType == PrUsableDevice::Key::None) opened_.push_back(device);
            continue;
        }
        const engine::Vector3 spot = device->transform().position();
        if (!reachable(at, spot)) continue;
        setGoal(slot, spot, 0.5f, true);
        return true;
    }
    return false;
}

// What the player stands at now is worth the use button: a pickup, or a device whose door is still shut
// (a second use would shut it again).
bool Autoplay::worthUsing(const PrTopDownCharInventory& player) const {
    if (player.UsableObject) {
        const auto* device = player.UsableObject->getComponent<PrUsableDevice>();
        const auto* door = device && device->AffectedTarget ? device->AffectedTarget->getComponent<PrDoorManager>() : nullptr;
        return door && !door->IsActive && std::find(opened_.begin(), opened_.end(), device) == opened_.end();
    }
    return bool(player.PickupObj);
}

bool Autoplay::goToObjective(Slot& slot, const PrTopDownCharInventory& player) {
    const PrObjectivesManager* manager = seen_->objectives.get();
    if (!manager) return false;
    const engine::Vector3 at = player.transform().position();
    if (manager->allObjectivesClear) {
        const PrEndLevelZone* end = seen_->endZone.get();
        if (!end) return false;
        setGoal(slot, end->transform().position(), 0.5f, false);
        return true;
    }
    const PrObjective* objective = manager->current();
    if (!objective || !objective->objectiveActive) return false;
    using O = PrObjective::objectives;
    switch (objective->ObjectiveType) {
        case O::Reach:
            if (!objective->reachTarget) return false;
            setGoal(slot, objective->reachTarget->transform().position(), 0.5f, false);
            return true;
        case O::Wait:
            if (!objective->resistZone) return false;
            setGoal(slot, objective->resistZone->transform().position(), 1.0f, false);
            return true;
        case O::Collect: {
            const engine::GameObject* best = nullptr;
            for (const auto& item : objective->pickupableObjects) {
                if (!item || !item->gameObject().activeInHierarchy()) continue;
                const engine::GameObject& g = item->gameObject();
                if (!best || flatDistance(at, g.transform().position()) < flatDistance(at, best->transform().position())) best = &g;
            }
            if (!best) return false;
            setGoal(slot, best->transform().position(), 0.3f, true);
            return true;
        }
        case O::Destroy: {
            const engine::GameObject* best = nullptr;
            for (const auto& target : objective->detroyableTargets) {
                if (!target || target->Destroyed) continue;
                const engine::GameObject& g = target->gameObject();
                if (!best || flatDistance(at, g.transform().position()) < flatDistance(at, best->transform().position())) best = &g;
            }
            if (!best) return false;
            // Shot from a distance: the barrels blow up.
            if (flatDistance(at, best->transform().position()) < kTargetRange - 2 && inSight(at, *best)) return false;
            setGoal(slot, best->transform().position(), kTargetRange - 2, false);
            return true;
        }
        case O::Kill:
            if (goToEnemy(slot, player)) return true;
            if (objective->enemySpawners.empty() || !objective->enemySpawners.front()) return false;
            setGoal(slot, objective->enemySpawners.front()->transform().position(), 2, false);
            return true;
    }
    return false;
}

bool Autoplay::goToEnemy(Slot& slot, const PrTopDownCharInventory& player) {
    const engine::Vector3 at = player.transform().position();
    const engine::GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const engine::GameObject* g : foesOf(world_, player)) {
        if (givenUp(g)) continue;
        const float d = flatDistance(at, g->transform().position());
        if (d < bestDistance) {
            best = g;
            bestDistance = d;
        }
    }
    if (!best) return false;
    const bool seen = inSight(at, *best);
    // Close enough to shoot: hold the ground.
    if (bestDistance < kTargetRange - 3 && seen) return false;
    // Unseen: walk up to it. A foe the bot stands beside and still cannot see (fallen through the
    // floor, behind a wall without a way round) is left alone.
    if (!seen && bestDistance < 2.5f) {
        if (++slot.blindThinks > 30) {
            givenUp_.push_back(best);
            slot.blindThinks = 0;
        }
    } else {
        slot.blindThinks = 0;
    }
    setGoal(slot, best->transform().position(), seen ? kTargetRange - 4 : 1, false);
    return true;
}

bool Autoplay::givenUp(const engine::GameObject* foe) const {
    return std::find(givenUp_.begin(), givenUp_.end(), foe) != givenUp_.end();
}

void Autoplay::wander(Slot& slot, const PrTopDownCharInventory& player) {
    const engine::Vector3 at = player.transform().position();
    if (slot.wanderThinks-- <= 0 || flatDistance(at, slot.wanderGoal) < 1) {
        engine::NavMeshHit hit;
        const float a = chance() * 6.2831853f, r = 4 + chance() * 8;
        const engine::Vector3 wish = at + engine::Vector3{std::cos(a) * r, 0, std::sin(a) * r};
        const auto* nav = world_.findService<engine::NavigationWorld>();
        slot.wanderGoal = nav && nav->isBaked() && nav->samplePosition(wish, 4, hit) ? hit.position : wish;
        slot.wanderThinks = 40;
    }
    setGoal(slot, slot.wanderGoal, 1, false);
}

bool Autoplay::inSight(engine::Vector3 from, const engine::GameObject& target) const {
    const engine::Vector3 eye = from + engine::Vector3{0, kEyeHeight, 0};
    const engine::Vector3 aim = target.transform().position() + engine::Vector3{0, 1.0f, 0};
    const engine::Vector3 toTarget = aim - eye;
    const float distance = toTarget.magnitude();
    if (distance < 0.01f) return true;
    engine::RaycastHit hit;
    auto* physics = world_.findService<engine::PhysicsWorld>();
    if (!physics || !physics->raycast(eye, toTarget / distance, hit, distance)) return true;
    if (hit.distance >= distance - 0.6f) return true;
    const engine::Transform* t = hit.transform ? hit.transform : hit.gameObject ? &hit.gameObject->transform() : nullptr;
    return t && (t == &target.transform() || t->isChildOf(target.transform()));
}

void Autoplay::chooseTarget(Slot& slot, PrTopDownCharInventory& player) {
    const engine::Vector3 at = player.transform().position();
    slot.aiming = false;
    float best = kSightRange;
    auto consider = [&](const engine::GameObject& g) {
        const float d = flatDistance(at, g.transform().position());
        if (d >= best || !inSight(at, g)) return;
        best = d;
        slot.aiming = true;
        slot.aimAt = g.transform().position();
    };
    for (const engine::GameObject* g : foesOf(world_, player)) consider(*g);
    if (slot.aiming) return;
    // An objective's targets are shot once near enough.
    if (const PrObjectivesManager* manager = seen_->objectives.get()) {
        const PrObjective* objective = manager->current();
        if (objective && objective->objectiveActive && objective->ObjectiveType == PrObjective::objectives::Destroy) {
            best = kTargetRange;
            for (const auto& target : objective->detroyableTargets) {
                if (target && !target->Destroyed) consider(target->gameObject());
            }
        }
    }
}

void Autoplay::act(Slot& slot, PrTopDownCharInventory& player) {
    PrTopDownCharController* controller = player.charController.get();
    if (!controller) return;
    const engine::Vector3 at = player.transform().position();
    const float yaw = controller->cameraRigYaw();
    auto toStick = [&](engine::Vector3 worldDirection) {
        const engine::Vector3 local = engine::Quaternion::euler(0, -yaw, 0) * worldDirection;
        return engine::Vector2{local.x, local.z}.normalized();
    };

    // Aim with the look axes and hold fire while something worth shooting is in sight.
    const bool shoot = slot.aiming && player.currentWeapon() != nullptr && !player.UsingObject;
    if (shoot) {
        const engine::Vector2 look = toStick(slot.aimAt - at);
        hands_.setAxis(slot.inputs[kLookX], look.x);
        hands_.setAxis(slot.inputs[kLookY], look.y);
    } else {
        hands_.setAxis(slot.inputs[kLookX], 0);
        hands_.setAxis(slot.inputs[kLookY], 0);
    }
    fire(slot, shoot);

    if (const PrWeapon* w = player.currentWeapon();
        w && --slot.reloadWait <= 0 && !w->Reloading && w->ActualBullets == 0 && w->ActualClips != 0) {
        hands_.tap(slot.inputs[kReload]);
        slot.reloadWait = 30;
    }

    // Inside the zone of what the bot came for: use it.
    --slot.useWait;
    if (slot.hasGoal && slot.useThere && !player.UsingObject && slot.useWait <= 0 &&
        flatDistance(at, slot.goal) < 2.5f && worthUsing(player)) {
        hands_.tap(slot.inputs[kUse]);
        slot.useWait = 90;
    }

    engine::Vector2 stick{0, 0};
    if (slot.unstickFrames > 0) {
        --slot.unstickFrames;
        stick = slot.unstickDirection;
    } else if (slot.hasGoal && flatDistance(at, slot.goal) > slot.arrive) {
        engine::Vector3 next = slot.goal;
        for (const engine::Vector3& corner : slot.path.corners) {
            if (flatDistance(at, corner) > kCornerReached) {
                next = corner;
                break;
            }
        }
        engine::Vector3 direction = next - at;
        direction.y = 0;
        if (direction.sqrMagnitude() > 1e-4f) stick = toStick(direction);
    }
    steer(slot, stick);
}

void Autoplay::steer(Slot& slot, engine::Vector2 stick) {
    slot.moving = stick.sqrMagnitude() > 0.01f;
    if (slot.player >= 2) {
        hands_.setAxis(slot.inputs[kMoveX], stick.x);
        hands_.setAxis(slot.inputs[kMoveY], stick.y);
        return;
    }
    // Player 1 thumbs the on-screen joystick: down at its centre, then dragged the way to go.
    engine::GameObject* area = activeObject(world_, "joystickArea");
    auto* rect = area ? area->getComponent<engine::RectTransform>() : nullptr;
    if (!rect || !slot.moving) {
        if (slot.fingerDown) hands_.pointerUp(kStickFinger, slot.stickAt);
        slot.fingerDown = false;
        return;
    }
    const engine::Rect r = rect->screenRect();
    const engine::Vector2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    if (!slot.fingerDown) hands_.pointerDown(kStickFinger, centre);
    slot.fingerDown = true;
    slot.stickAt = centre + stick * (r.width * 0.4f);
    hands_.pointerMove(kStickFinger, slot.stickAt);
}

void Autoplay::fire(Slot& slot, bool held) {
    if (held == slot.firing) return;
    if (slot.player >= 2) {
        hands_.setButton(slot.inputs[kFire], held);
        slot.firing = held;
        return;
    }
    if (!held) {
        hands_.pointerUp(kShootFinger, slot.shootAt);
        slot.firing = false;
        return;
    }
    // Player 1's shoot button: the pads' players have none on screen.
    engine::GameObject* button = activeObject(world_, "ShootButton");
    auto* rect = button ? button->getComponent<engine::RectTransform>() : nullptr;
    if (!rect) return;
    const engine::Rect r = rect->screenRect();
    slot.shootAt = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    hands_.pointerDown(kShootFinger, slot.shootAt);
    slot.firing = true;
}


// ---- base defence -----------------------------------------------------------------------------------

void Autoplay::build(MyDataMgr& economy) {
    if (--buildWait_ > 0) return;
    buildWait_ = 30;
    const int gold = economy._coin;
    if (activeObject(world_, "BuildPage")) {
        int turrets = 0, producers = 0;
        for (const MyBullitePoint* p : world_.findObjectsOfType<MyBullitePoint>()) {
            (p->bulliteType == MyBullitePoint::kTurret ? turrets : producers) += 1;
        }
        // A turret first, then two gold producers to pay for the rest, then turrets.
        const int kind = producers < 2 && turrets >= 1 ? MyBullitePoint::kGoldProducer : MyBullitePoint::kTurret;
        const int price = MyDataMgr::kBuildPrice[kind - 1];
        tapControl(gold >= price ? "BtnMoney" + std::to_string(kind) : "BtnCloseBuild");
        return;
    }
    if (activeObject(world_, "UpPage")) {
        for (const char* panel : {"Panel1", "Panel0"}) {
            engine::GameObject* p = activeObject(world_, panel);
            engine::Transform* button = p ? p->transform().find(std::string("Button") + panel[5]) : nullptr;
            engine::Transform* price = button ? button->find("Gold") : nullptr;
            engine::Transform* oil = button ? button->find("Oil") : nullptr;
            const int goldNeeded = price ? shownNumber(&price->gameObject()) : -1;
            const int oilNeeded = oil ? shownNumber(&oil->gameObject()) : 0;
            if (button && button->gameObject().activeInHierarchy() && goldNeeded >= 0 && goldNeeded <= gold &&
                oilNeeded <= economy._oil) {
                tapControl(button->gameObject().name());
                return;
            }
        }
        tapControl("BtnCloseUp");
        return;
    }
    engine::Camera* camera = engine::Camera::mainCamera(world_);
    if (!camera) return;
    const auto* ui = world_.findService<engine::UISystem>();
    // Where a tap on `g` lands, if it lands on the play area and not on a control.
    auto tapPoint = [&](const engine::GameObject& g, engine::Vector2& at) {
        const engine::Vector3 s = camera->worldToScreenPoint(g.transform().position());
        if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x >= static_cast<float>(world_.screenWidth()) ||
            s.y >= static_cast<float>(world_.screenHeight())) {
            return false;
        }
        const engine::GameObject* under = ui ? ui->raycast({s.x, s.y}) : nullptr;
        at = {s.x, s.y};
        return !under || under->name() == "MovePlane";
    };
    // A battered door first (its upgrade restores it), then a free point, then an upgrade of what
    // defends: the cheapest turret, else a door, and only then the cheapest producer.
    const engine::GameObject* pick = nullptr;
    int pickPrice = std::numeric_limits<int>::max();
    engine::Vector2 pickAt;
    auto consider = [&](const engine::GameObject& g, int price) {
        engine::Vector2 at;
        if (price > gold || price >= pickPrice || !tapPoint(g, at)) return;
        pick = &g;
        pickPrice = price;
        pickAt = at;
    };
    for (const engine::Ref<MyDoorManager>& door : seen_->doors) {
        if (!door) continue;
        const auto* next = economy::levelRow(economy::doorlist, door->curlevel + 1);
        if (door->IsDie || !next || (*next)[1] > economy._oil) continue;
        if (door->curHp * 5 < static_cast<float>(door->maxHp() * 3)) consider(door->gameObject(), (*next)[0]);
    }
    for (engine::GameObject* point : world_.findGameObjectsWithTag("mybullit")) {
        if (!pick && !point->getComponent<MyBullitePoint>()) consider(*point, MyDataMgr::kBuildPrice[0]);
    }
    auto upgradePoints = [&](bool turrets) {
        for (engine::GameObject* point : world_.findGameObjectsWithTag("mybullit")) {
            const MyBullitePoint* built = point->getComponent<MyBullitePoint>();
            if (!built || (built->bulliteType == MyBullitePoint::kTurret) != turrets) continue;
            const int next = built->curLevel + 1;
            const auto* turretRow = economy::levelRow(economy::bullit1, next);
            const auto* producerRow = economy::levelRow(economy::bullit2, next);
            if (turrets && turretRow && (*turretRow)[3] <= economy._oil) consider(*point, (*turretRow)[2]);
            if (!turrets && producerRow && (*producerRow)[2] <= economy._oil) consider(*point, (*producerRow)[1]);
        }
    };
    if (!pick) upgradePoints(true);
    if (!pick) {
        for (const engine::Ref<MyDoorManager>& door : seen_->doors) {
            if (!door) continue;
            const auto* next = economy::levelRow(economy::doorlist, door->curlevel + 1);
            if (!door->IsDie && next && (*next)[1] <= economy._oil) consider(door->gameObject(), (*next)[0]);
        }
    }
    if (!pick) upgradePoints(false);
    if (!pick) return;
    tapAt(pickAt);
    buildWait_ = 20;
}

}  // namespace autoplay

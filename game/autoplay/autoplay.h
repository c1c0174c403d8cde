#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/nav/nav_mesh_path.h"
#include "game/autoplay/hands.h"

struct PrTopDownCharInventory;
struct MyDataMgr;

namespace autoplay {

// A bot that plays whatever scene is running, as a player would and only through the player's
// inputs: it reads the world (players, enemies, objectives, pickups, devices, build points, the
// pages on screen) to decide, and acts through its Hands. In a level it drives every player slot:
// it walks the navigation mesh's paths to weapons, keys, terminals, objectives and enemies, aims with
// the look axes and holds the fire control while a foe is in sight, reloads, picks up and uses; in
// base defence it also taps build points and presses the build and upgrade buttons when the gold
// allows; in survival it keeps the enemies at the edge of its range; in menus it presses on towards a
// level. Player 1 plays the on-screen controls (its own fingers on the joystick and the shoot button),
// players 2 to 4 their pad inputs.
//
// Its choices come from its own random numbers, seeded, never from the world's: the same seed gives
// the same presses.
class Autoplay {
public:
    Autoplay(engine::World& world, Hands& hands, std::uint64_t seed);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Call after each frame: the presses reach the game in the next one.
    void update();

    // Fingers the bot puts on the screen: the joystick's, the shoot button's, and taps (the mouse).
    static constexpr int kStickFinger = 5101;
    static constexpr int kShootFinger = 5102;

private:
    struct Seen;
    // One player slot's state between frames.
    struct Slot {
        int player = 0;  // 1 to 4; 0 while the slot has no character
        const PrTopDownCharInventory* character = nullptr;  // compared only, to notice a new one
        engine::Vector3 home;
        std::vector<std::string> inputs;  // the character's control map
        bool moving = false;
        bool fingerDown = false;  // player 1's joystick finger, and where it is
        engine::Vector2 stickAt;
        engine::Vector2 shootAt;  // player 1's finger on the shoot button
        bool firing = false;
        engine::Vector3 goal;
        bool hasGoal = false;
        float arrive = 0.8f;  // how near the goal counts as there
        bool useThere = false;  // press use once inside the goal's zone
        engine::NavMeshPath path;
        bool aiming = false;  // something worth a shot is in sight, at aimAt
        engine::Vector3 aimAt;
        engine::Vector3 lastPosition;
        int stillThinks = 0;
        int unstickFrames = 0;
        engine::Vector2 unstickDirection;
        int useWait = 0;
        int reloadWait = 0;
        int startWait = 0;
        int wanderThinks = 0;
        int blindThinks = 0;
        engine::Vector3 wanderGoal;
    };

    void resetScene();
    void playMenus();
    void playLevel();
    void think(Slot& slot, PrTopDownCharInventory& player);
    void chooseGoal(Slot& slot, PrTopDownCharInventory& player);
    void chooseTarget(Slot& slot, PrTopDownCharInventory& player);
    void act(Slot& slot, PrTopDownCharInventory& player);
    void steer(Slot& slot, engine::Vector2 stick);
    void fire(Slot& slot, bool held);
    void letGo(Slot& slot);
    void pressOnAfterTheEnd(Slot& slot, PrTopDownCharInventory& player);
    void restartWhenAllDown(const std::array<PrTopDownCharInventory*, 4>& players);
    void build(MyDataMgr& economy);

    // Goal helpers: each sets the goal when it finds one and says so.
    bool goToPickup(Slot& slot, const PrTopDownCharInventory& player, int kind);
    bool goToDevice(Slot& slot, const PrTopDownCharInventory& player);
    bool goToObjective(Slot& slot, const PrTopDownCharInventory& player);
    bool worthUsing(const PrTopDownCharInventory& player) const;
    bool givenUp(const engine::GameObject* foe) const;
    bool goToEnemy(Slot& slot, const PrTopDownCharInventory& player);
    void setGoal(Slot& slot, engine::Vector3 at, float arrive, bool useThere);
    void wander(Slot& slot, const PrTopDownCharInventory& player);
    bool survival() const;
    void holdTheMiddle(Slot& slot, const PrTopDownCharInventory& player);

    bool reachable(engine::Vector3 from, engine::Vector3 to) const;
    bool inSight(engine::Vector3 from, const engine::GameObject& target) const;
    // Taps an on-screen control at its centre: down now, up at the next update.
    bool tapControl(const std::string& name);
    void tapAt(engine::Vector2 at);
    float chance();

    engine::World& world_;
    Hands& hands_;
    std::mt19937_64 random_;
    std::unique_ptr<Seen> seen_;
    std::string scene_;
    long frame_ = 0;
    std::array<Slot, 4> slots_{};
    // A tap in flight: the pointer goes up where it went down, with no other finger moving meanwhile.
    bool tapping_ = false;
    engine::Vector2 tapPoint_;
    int menuWait_ = 0;
    int buildWait_ = 0;
    int endedFor_ = 0;
    int allDownFor_ = 0;
    // Devices whose doors this bot has seen open (never read through, only compared).
    std::vector<const void*> opened_;
    // Foes the bot could not get a sight of from beside them (compared only).
    std::vector<const void*> givenUp_;
};

}  // namespace autoplay

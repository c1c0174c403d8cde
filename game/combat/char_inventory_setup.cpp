// The player character's start-up, stamina, pickups and usable devices, keys, noise, footsteps, the
// compass and the HUD.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout.h"
#include "game/combat/char_inventory.h"
#include "game/combat/usable.h"
#include "game/combat/weapon.h"
#include "game/data/messages.h"
#include "game/data/player_info.h"
#include "game/data/split_screen.h"
#include "game/fx/character_ragdoll.h"

namespace {

constexpr int kIgnoreRaycastLayer = 2;
// Distance in world units at which compass() drops its target. The test includes the limit itself,
// so a target exactly 2.0 away counts as reached.
constexpr float kCompassReached = 2.0f;

// Gives null both for an empty reference and for an object without an Image, so callers have a
// single pointer to test.
engine::Image* imageOf(const engine::Ref<engine::GameObject>& go) {
    return go ? go->getComponent<engine::Image>() : nullptr;
}

// The same contract as imageOf, starting from a transform: null in means null out.
engine::RectTransform* rectOf(engine::Transform* t) {
    return t ? t->gameObject().getComponent<engine::RectTransform>() : nullptr;
}

}  // namespace

// reported_ keeps the texts already logged and the whole text is compared. "weapon 7 is not in the
// weapon list" and the same line for weapon 8 are therefore two warnings, while a repeat of either
// stays silent.
void PrTopDownCharInventory::warnOnce(const std::string& what) {
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.push_back(what);
    log().warning(gameObject().name() + ": " + what);
}

// The order matters. Slots are sized first, components are looked up before the steps that read
// them, stored player data is loaded before the weapons are set up, and a new player info is made
// last. Most of these steps are skipped when there is no weapon list.
void PrTopDownCharInventory::start() {
    // A negative limit counts as zero slots. The character then still starts, but weaponIn() finds
    // nothing for it.
    const auto slots = static_cast<std::size_t>(std::max(0, playerWeaponLimit));
    if (slots == 0) warnOnce("has no weapon slots");
    Weapon.assign(slots, {});
    actualWeaponTypes.assign(slots, 0);
    // Without a weapon list start-up ends here, with the slots sized but no noise trigger, HUD
    // layout or effects made.
    if (!WeaponListObject) return;

    WeaponList = WeaponListObject->weapons;
    ActualHealth = Health;
    ActualStamina = Stamina;
    // The recovery timer starts at its limit, so updateStamina() does not open with the pause that
    // follows running dry.
    ActualStaminaRecover = StaminaRecoverLimit;
    Audio = getComponent<engine::AudioSource>();
    charAnimator = getComponent<engine::Animator>();
    if (Compass) Compass->setActive(false);
    charController = getComponent<PrTopDownCharController>();
    // Must be set before InstantiateWeapons(), because InitializeWeapons() copies AimTarget into
    // the weapon as its ShootTarget.
    if (charController) AimTarget = charController->AimFinalPos;
    if (HUDHealthBar) HUDHealthBar->transform().setLocalScale(engine::Vector3::one());
    CreateNoiseTrigger();

    // A character without a controller is treated as player 1, here and in the HUD code.
    const int playerNmb = charController ? charController->playerNmb : 1;
    const std::string infoName = "playerInfo_" + std::to_string(playerNmb);
    // True only when charController is set, which is why the two blocks guarded by singlePlayer
    // use the controller without testing it again.
    const bool singlePlayer = charController && charController->playerSettings &&
                              charController->playerSettings->TypeSelected == PrPlayerSettings::GameMode::SinglePlayer;
    if (find(infoName) && singlePlayer) {
        log().info("Player Info already Found");
        charController->LoadPlayerInfo();
        // Run after the load, so that it works with the ActualHealth standing at that point and
        // not with the full Health copied above.
        SetHealth(ActualHealth);
    }

    // Read before InstantiateWeapons(), which in TowerDefense uses the number both as the index
    // into the weapon list and as the slot, and brings it into range.
    ActiveWeapon = engine::platformServices(world()).store().getInt("LocalData_WeaponID");
    InstantiateWeapons();
    Armed = true;

    Canvases.clear();
    ownCanvases_.clear();
    // Canvases takes in the tagged canvases of the whole world, other characters' included.
    // ownCanvases_ takes just those holding this character's HUD parts, so that onDestroy() leaves
    // the other players' screens standing.
    for (engine::GameObject* canvas : world().findGameObjectsWithTag("Canvas")) {
        Canvases.emplace_back(canvas);
        if (holdsOwnHUD(canvas->transform())) ownCanvases_.emplace_back(canvas);
        UnparentTransforms(&canvas->transform());
    }

    // With alwaysAim the shoot button does not switch aiming on or off, so the state has to be set
    // here; weaponInput() then works it out again on each frame.
    if (alwaysAim) {
        Aiming = true;
        if (charAnimator) charAnimator->setBool("Aiming", true);
    }

    InitializeHUD();
    reportMissingHUD();
    if (!getComponent<PrCharacterRagdoll>()) gameObject().addComponent<PrCharacterRagdoll>();
    createEffects();

    // The panel is hidden under the same four conditions that EndReload() uses, and WeaponReload()
    // shows it again.
    if (useQuickReload && quickReloadPanel && quickReloadMarker && quickReloadZone) quickReloadPanel->setActive(false);

    // Sent once the character is set up, so enemies that look for players on this message meet one
    // that is ready.
    AIUpdatePlayerCount();
    showGrenades();
    if (oneShotHealth) ApplyOneShotHealth();

    // Left until the end so that health, slots and grenades already hold their starting values
    // when the info is made. The name is looked up again because nothing is created if the info
    // was there before.
    if (!find(infoName) && singlePlayer) charController->CreatePlayerInfo();
}

// The effects have two kinds of home. Death effects wait switched off under a shared object
// outside the character, so they can outlast it. The splatter and the temperature effects hang on
// the character and go with it.
void PrTopDownCharInventory::createEffects() {
    const engine::Vector3 here = transform().position();
    const engine::Quaternion facing = transform().rotation();
    // Looks the shared parent up by name and makes it on first need. With both death effects
    // present, the first call may create it and the second finds it; with neither, none is made.
    auto bloodParent = [&]() -> engine::Transform& {
        engine::GameObject* parent = find("VFXBloodParent");
        return parent ? parent->transform() : world().createObject("VFXBloodParent").transform();
    };
    // The copy is switched off as soon as it exists. onDestroy() relies on this: a death effect
    // that is still inactive is taken as unused and removed.
    auto inactiveCopy = [&](const engine::GameObject& original, engine::Transform& parent) {
        engine::GameObject& copy = world().instantiate(original, here, facing, &parent);
        copy.setActive(false);
        return &copy;
    };
    if (useExplosiveDeath && explosiveDeathVFX) actualExplosiveDeathVFX = inactiveCopy(*explosiveDeathVFX, bloodParent());
    if (deathVFX) actualDeathVFX = inactiveCopy(*deathVFX, bloodParent());
    if (damageSplatVFX) {
        engine::GameObject& splat = world().instantiate(*damageSplatVFX, here, facing, &transform());
        // Keeps the component and not the object, so the pointer is null when the template carries
        // no PrBloodSplatter.
        actualSplatVFX = splat.getComponent<PrBloodSplatter>();
    }
    // Without a parent of their own the temperature effects attach to the character's root. Unlike
    // the death effects they are not switched off here.
    engine::Transform& effectsParent = BurnAndFrozenVFXParent ? *BurnAndFrozenVFXParent : transform();
    if (frozenVFX) actualFrozenVFX = &world().instantiate(*frozenVFX, here, facing, &effectsParent);
    if (burningVFX) actualBurningVFX = &world().instantiate(*burningVFX, here, facing, &effectsParent);
}

// The HUD canvas stands outside the character since start and the unused death effects wait under
// "VFXBloodParent": left behind, every new match or respawn would add a HUD over the new characters'.
// An effect already set off plays on.
void PrTopDownCharInventory::onDestroy() {
    for (const engine::Ref<engine::GameObject>& canvas : ownCanvases_) {
        if (canvas) destroy(canvas.get());
    }
    for (engine::GameObject* effect : {actualExplosiveDeathVFX.get(), actualDeathVFX.get()}) {
        if (effect && !effect->activeSelf()) destroy(effect);
    }
}

// The hit flash is faded before the test for death, so a killing blow does not leave the screen
// tinted. Everything below belongs to a living character. turnTowardsDevice() follows
// weaponInput(), so a use begun in this frame already turns the character in it.
void PrTopDownCharInventory::update() {
    fadeHitFlash();
    if (isDead) return;
    ApplyTemperature();
    weaponInput();
    // The rotation is reset on each frame while a device is noted, so the helper keeps its
    // orientation while the character beneath it turns.
    if (HUDUseHelper && UsableObject) HUDUseHelper->transform().setRotation(engine::Quaternion::identity());
    updateStamina();
    turnTowardsDevice();
    decayNoise();
}

// ---- stamina --------------------------------------------------------------------------------

void PrTopDownCharInventory::updateStamina() {
    const float dt = deltaTime();
    // First comes the pause after running dry: until the timer reaches StaminaRecoverLimit,
    // stamina neither falls nor rises, whatever UsingStamina says. With a limit of 2 and frames of
    // 0.5 s the pause lasts four frames.
    if (ActualStaminaRecover < StaminaRecoverLimit) {
        ActualStaminaRecover += dt;
    } else if (UsingStamina) {
        // A small remainder is dropped to zero and starts the pause. From 0.06 with a frame of
        // 0.016 s, stamina falls to 0.044, and the next frame sets it to 0 and the timer to 0.
        // Once at zero neither branch applies, so holding the sprint does not restart the pause.
        if (ActualStamina > 0.05f) {
            ActualStamina -= dt;
        } else if (ActualStamina > 0) {
            ActualStamina = 0;
            ActualStaminaRecover = 0;
        }
    } else if (ActualStamina < Stamina) {
        ActualStamina += dt * StaminaRecoverSpeed;
    }
    // The bar shows the share of the maximum, 30 of 120 giving a width of 0.25. A maximum of zero
    // is left out because it would divide by zero.
    if (HUDStaminaBar && Stamina != 0) HUDStaminaBar->transform().setLocalScale({ActualStamina / Stamina, 1, 1});
}

// ---- trigger zones, use and pick up ---------------------------------------------------------

void PrTopDownCharInventory::onTriggerStay(engine::Collider& other) {
    // Listening to stay and not to enter means that a device which becomes usable while the
    // character already stands in its zone is still noticed. The first zone noted keeps its place
    // until it is cleared, and others wait.
    engine::GameObject& zone = other.gameObject();
    if (zone.compareTag("Usable") && !UsableObject) {
        // A device that cannot be used now is not noted, so it does not block a pickup lying in
        // the same spot: useStep() reaches pickups only while UsableObject is empty.
        if (combat::Usable* device = combat::usableOf(zone); device && device->usableNow()) UsableObject = &zone;
    } else if (zone.compareTag("Pickup") && !PickupObj) {
        PickupObj = &zone;
    }
}

void PrTopDownCharInventory::onTriggerExit(engine::Collider& other) {
    // The zone left is not compared with the one noted. Where two device zones overlap, leaving
    // either clears the note, and the next stay event of the remaining zone sets it again. Pickups
    // below work the same way.
    if (other.compareTag("Usable") && UsableObject) {
        UsableObject = nullptr;
        if (HUDUseHelper) HUDUseHelper->setActive(false);
    } else if (other.compareTag("Pickup")) {
        PickupObj = nullptr;
    }
}

// The on-screen button arrives outside update(), so the test for death that update() makes has to
// be repeated here.
void PrTopDownCharInventory::OnBtnClickUse() {
    if (!isDead) useStep();
}

// Shared by the key and the on-screen button. A noted device goes before a pickup, and UsingObject
// lets one action run at a time until StopUse() or EndPickup() clears it.
void PrTopDownCharInventory::useStep() {
    // A zone switched off sends no exit: what is no longer there is forgotten here.
    if (UsableObject && !UsableObject->activeInHierarchy()) UsableObject = nullptr;
    if (PickupObj && !PickupObj->activeInHierarchy()) PickupObj = nullptr;
    if (UsableObject && !UsingObject && !isThrowing) {
        combat::Usable* device = combat::usableOf(*UsableObject);
        // The device is asked again because its state may have changed since the zone was noted.
        // If it refuses, the press ends here and does not fall through to a pickup.
        if (!device || !device->usableNow()) return;
        cancelReload();
        // The busy state is set before the device is called, so whatever useBy() does meets a
        // character that has already stopped and is marked as using.
        StartUsingGeneric("Use");
        device->useBy(gameObject());
    } else if (!UsableObject && !UsingObject && PickupObj && !isThrowing) {
        cancelReload();
        StartUsingGeneric("Pickup");
        PickupItem();
    }
}

// Type is the name of the animator trigger, here "Use" or "Pickup". Movement, UsingObject and the
// arm IK are given back by EndPickup(). Aiming and the laser are not: they return through the
// shoot button, or Aiming alone through alwaysAim.
void PrTopDownCharInventory::StartUsingGeneric(std::string Type) {
    Aiming = false;
    UsingObject = true;
    if (charController) charController->m_CanMove = false;
    if (charAnimator) charAnimator->setTrigger(Type);
    hideLaser();
    EnableArmIK(false);
}

void PrTopDownCharInventory::PickupItem() {
    if (!PickupObj) return;
    engine::Vector3 to = PickupObj->transform().position() - transform().position();
    // The height difference is dropped so that the character turns without tilting. A pickup at
    // (3, 1, 4) seen from (3, 0, 2) gives the direction (0, 0, 2).
    to.y = 0;
    // A pickup right under the character leaves no direction to look in, so the rotation is kept.
    // The limit is on the squared length and stands for a distance of 0.001.
    if (to.sqrMagnitude() > 1e-6f) transform().setRotation(engine::Quaternion::lookRotation(to));
    // The pickup is told which slot is active, the one PickupWeapon() replaces when no slot is
    // free.
    PickupObj->sendMessage(kPickupObjectNow, ActiveWeapon, engine::SendOptions::RequireReceiver);
}

// Ends a use and also tells the animator to leave its pose. EndPickup() alone gives control back
// without that trigger.
void PrTopDownCharInventory::StopUse() {
    EndPickup();
    if (charAnimator) charAnimator->setTrigger("StopUse");
}

void PrTopDownCharInventory::EndPickup() {
    if (charController) charController->m_CanMove = true;
    UsingObject = false;
    // This is a request, not a force: EnableArmIK() still keeps the IK off for a weapon that does
    // not use it.
    EnableArmIK(true);
}

void PrTopDownCharInventory::turnTowardsDevice() {
    // A pickup needs no gradual turn, since PickupItem() has already faced it in one step. Only a
    // noted device is followed here.
    if (!UsingObject || !UsableObject) return;
    const engine::Vector3 to = UsableObject->transform().position() - transform().position();
    if (to.sqrMagnitude() < 1e-6f) return;
    // Each frame covers a share of the angle still left, about 8 percent at 60 frames a second, so
    // the turn starts fast and eases out.
    const engine::Quaternion turned =
        engine::Quaternion::lerp(transform().rotation(), engine::Quaternion::lookRotation(to), deltaTime() * 5);
    transform().setRotation(turned);
    // Just the heading is kept. Otherwise a device standing higher or lower than the character
    // would tip the whole body.
    transform().setEulerAngles({0, transform().eulerAngles().y, 0});
}

// Numbers other than 0 to 3 are ignored and leave the counters as they were.
void PrTopDownCharInventory::PickupKey(int KeyType) {
    switch (KeyType) {
        case 0: ++BlueKeys; break;
        case 1: ++YellowKeys; break;
        case 2: ++RedKeys; break;
        case 3: ++FullKeys; break;
        default: break;
    }
}

// ---- compass --------------------------------------------------------------------------------

void PrTopDownCharInventory::ActivateCompass(engine::GameObject* Target) {
    // A null target leaves the compass as it is, including a target it may already be following.
    if (!Target) return;
    log().info("Compass activated " + Target->name());
    if (Compass) Compass->setActive(true);
    CompassActive = true;
    CompassTarget = &Target->transform();
}

void PrTopDownCharInventory::DeactivateCompass() {
    // The target is kept; clearing the flag is enough to stop compass(). ActivateCompass() sets
    // both again.
    CompassActive = false;
    if (Compass) Compass->setActive(false);
}

// find() may come back empty, which ActivateCompass() ignores.
void PrTopDownCharInventory::TestAssignTarget() { ActivateCompass(find("PickupExample_RocketLauncher")); }

void PrTopDownCharInventory::compass() {
    if (!CompassActive || isDead) return;
    // The target can be gone or already reached. The arrow is then hidden while CompassActive
    // stays true, so a new ActivateCompass() is what brings it back.
    if (!CompassTarget) {
        if (Compass) Compass->setActive(false);
        return;
    }
    const engine::Vector3 target = CompassTarget->position();
    if (Compass) Compass->transform().lookAt(target);
    const float distance = engine::Vector3::distance(transform().position(), target);
    // Rounded to whole units: a distance of 12.4 reads "12 Mts".
    if (CompassDistance) CompassDistance->text = std::to_string(engine::mathf::roundToInt(distance)) + " Mts";
    // The text was written above, so it keeps the last distance. Dropping the target sends later
    // frames into the branch for a missing one.
    if (distance <= kCompassReached) {
        CompassTarget = nullptr;
        if (Compass) Compass->setActive(false);
    }
}

// ---- noise and sounds -----------------------------------------------------------------------

void PrTopDownCharInventory::CreateNoiseTrigger() {
    // The trigger is a child of the character, so it moves along with it. Its local position is
    // set after the parent, which places it one unit above the character's origin.
    engine::GameObject& noise = world().createObject("Player Noise Trigger");
    noise.transform().setParent(&transform(), false);
    noise.transform().setLocalPosition({0, 1, 0});
    noise.setTag("Noise");
    // Shots and sight rays pass through it.
    noise.setLayer(kIgnoreRaycastLayer);
    auto* sphere = noise.addComponent<engine::SphereCollider>();
    sphere->setIsTrigger(true);
    // The radius is the noise itself. The collider is kept in NoiseTrigger so that decayNoise()
    // can resize it.
    sphere->setRadius(actualNoise);
    NoiseTrigger = sphere;
}

void PrTopDownCharInventory::decayNoise() {
    if (actualNoise <= 0) return;
    // Noise shrinks steadily and stops at zero: 4 at a decay speed of 10 and a frame of 0.02 s
    // becomes 3.8. MakeNoise() and FootStep() only set the number; the collider follows here, so
    // the radius shown is already one frame's decay lower.
    actualNoise = std::max(0.0f, actualNoise - deltaTime() * noiseDecaySpeed);
    if (NoiseTrigger) NoiseTrigger->setRadius(actualNoise);
}

void PrTopDownCharInventory::FootStep() {
    // FootStepsRate is the shortest time in seconds between two steps. Calls that come sooner are
    // dropped entirely, without sound or noise.
    if (Footsteps.empty() || time() - LastFootStepTime < FootStepsRate) return;
    const int pick = Footsteps.size() == 1 ? 0 : world().random().index(static_cast<int>(Footsteps.size()));
    // Volume follows the animator's "Speed", so faster movement is louder. Speed 1 with a general
    // volume of 0.4 gives 0.4, or 0.2 while aiming.
    float volume = (charAnimator ? charAnimator->getFloat("Speed") : 1.0f) * GeneralFootStepsVolume;
    if (Aiming) volume *= 0.5f;
    // An empty clip entry plays nothing, yet the step still counts for the noise and the time
    // below.
    if (Audio && Footsteps[static_cast<std::size_t>(pick)]) Audio->playOneShot(Footsteps[static_cast<std::size_t>(pick)].get(), volume);
    // The noise follows the volume: 0.4 makes a radius of 4, and aiming halves it to 2. It
    // replaces what was left of an earlier noise and is not added to it.
    if (!isDead) actualNoise = volume * 10;
    LastFootStepTime = time();
}

void PrTopDownCharInventory::RollSound(engine::AudioClip* SFX) {
    if (SFX && Audio) Audio->playOneShot(SFX, 1.0f);
}

// ---- HUD and colours ------------------------------------------------------------------------

void PrTopDownCharInventory::InitializeHUD() {
    // White with zero alpha, so the full-screen flash is in place but invisible until a hit raises
    // it.
    if (auto* flash = imageOf(HUDDamageFullScreen)) flash->color = {1, 1, 1, 0};
    const int playerNmb = charController ? charController->playerNmb : 1;
    // Player numbers count from 1. For a lower number the HUD stays where the scene put it.
    if (playerNmb >= 1) layOutHUD(playerNmb);
    if (auto* bar = imageOf(HUDColorBar); bar && charController && charController->playerSettings) {
        const std::vector<engine::Color>& colours = charController->playerSettings->playerColor;
        // Player n takes colour n - 1. A number past the end of the list leaves the bar's own
        // colour.
        if (playerNmb >= 1 && playerNmb <= static_cast<int>(colours.size())) bar->color = colours[static_cast<std::size_t>(playerNmb - 1)];
    }
}

void PrTopDownCharInventory::reportMissingHUD() {
    // The table holds pointers to the references through their common base, so parts of different
    // types can be checked in one loop.
    const std::pair<const char*, const engine::RefBase*> parts[] = {
        {"HUDHealthBar", &HUDHealthBar},         {"HUDStaminaBar", &HUDStaminaBar},
        {"HUDDamageFullScreen", &HUDDamageFullScreen}, {"HUDWeaponPicture", &HUDWeaponPicture},
        {"HUDWeaponBullets", &HUDWeaponBullets}, {"HUDWeaponBulletsBar", &HUDWeaponBulletsBar},
        {"HUDWeaponClips", &HUDWeaponClips},     {"HUDGrenadesCount", &HUDGrenadesCount},
        {"HUDGrenadesIcon", &HUDGrenadesIcon},   {"HUDColorBar", &HUDColorBar},
        {"HUDUseHelper", &HUDUseHelper},         {"quickReloadPanel", &quickReloadPanel},
        {"quickReloadMarker", &quickReloadMarker}, {"quickReloadZone", &quickReloadZone},
        {"Compass", &Compass},                   {"CompassDistance", &CompassDistance}};
    std::string missing;
    // The names are gathered into one text, such as "the HUD lacks Compass, CompassDistance", so a
    // bare HUD costs one warning and not sixteen.
    for (const auto& [name, part] : parts) {
        if (part->object()) continue;
        missing += missing.empty() ? "" : ", ";
        missing += name;
    }
    if (!missing.empty()) warnOnce("the HUD lacks " + missing);
}

// Places the health and weapon panels either in a row on a shared screen or inside the player's
// part of a split one. Both ways work from the panels' current positions, so running it twice for
// the same HUD would in general move them twice.
void PrTopDownCharInventory::layOutHUD(int playerNmb) {
    engine::Transform* roots[] = {HUDHealthBar ? HUDHealthBar->transform().parent() : nullptr,
                                  HUDWeaponBulletsBar ? HUDWeaponBulletsBar->transform().parent() : nullptr};
    // Done before the layout is chosen, so it holds for the shared screen as well as for the split
    // one.
    if (playerNmb >= 2) hideOnScreenControls();
    engine::Rect part;
    // The row is also the fallback for a split screen when splitScreenPart() has no part for this
    // player. The function counts players from 0, hence the minus one.
    if (!splitScreen || !splitScreenPart(totalPlayers, playerNmb - 1, part)) {
        const float shift = multiplayerHUDOffset * static_cast<float>(playerNmb - 1);
        const float scale = sharedHUDRowScale();
        for (engine::Transform* root : roots) {
            if (!root) continue;
            // The shift is added before scaling so that the gaps in the row shrink with the
            // panels. With an offset of 300 and a scale of 0.5, player 3's panel at x = 20 goes to
            // (20 + 600) * 0.5 = 310.
            root->setLocalPosition((root->localPosition() + engine::Vector3{shift, 0, 0}) * scale);
            root->setLocalScale(root->localScale() * scale);
        }
        return;
    }
    // The roots sit at the screen's upper left; each part is so many half-screens from there.
    const engine::Vector2 halves{part.x / 0.5f, (1 - (part.y + part.height)) / 0.5f};
    // y is negated because the screen's y axis points up and the panels hang from the top. The
    // lower right quarter (x 0.5, y 0, both sides 0.5) gives halves (1, 1), so it moves by one
    // splitOff plus the margins both ways. The upper left gives (0, 0) and moves by the margins
    // alone.
    const engine::Vector3 shift{halves.x * splitOff.x + splitMargins.x, -(halves.y * splitOff.y + splitMargins.y), 0};
    for (engine::Transform* root : roots) {
        if (!root) continue;
        // The scale is replaced here, whereas the row layout multiplies it.
        root->setLocalScale(engine::Vector3::one() * splitScaleFactor);
        root->setLocalPosition(root->localPosition() * splitScaleFactor + shift);
    }
    // The on-screen controls (pinned to a point of the screen) shrink into the player's own part.
    if (engine::Canvas* canvas = hudCanvas()) {
        for (engine::Transform* child : canvas->transform().children()) {
            engine::RectTransform* rect = rectOf(child);
            // Equal anchors mark a control pinned to one point. Stretched ones are left alone. The
            // smaller side of the part is passed on: 0.5 for a part half as wide as the screen and
            // of full height.
            if (rect && rect->anchorMin == rect->anchorMax) fitIntoPart(*rect, part, std::min(part.width, part.height));
        }
    }
    if (engine::RectTransform* flash = HUDDamageFullScreen ? rectOf(&HUDDamageFullScreen->transform()) : nullptr) {
        // Setting the anchors to the corners of the part ties the flash to this player's area, so
        // a hit does not tint a neighbour's view.
        flash->anchorMin = {part.x, part.y};
        flash->anchorMax = {part.x + part.width, part.y + part.height};
        flash->transform().setLocalScale({1.01f, 1.01f, 1});
    }
    // Only one listener may hear the game.
    if (playerNmb != 1 && charController && charController->CamScript) {
        if (auto* listener = charController->CamScript->getComponentInChildren<engine::AudioListener>(true)) {
            listener->setEnabled(false);
        }
    }
}

// The shared screen's HUDs stand in a row from the upper left corner, each with its margin taking
// `multiplayerHUDOffset`; a row too long for the screen shrinks about that corner until it ends
// `multiplayerHUDRightInset` short of the right edge, where the pause button sits.
float PrTopDownCharInventory::sharedHUDRowScale() const {
    const engine::Canvas* canvas = hudCanvas();
    if (!canvas) return 1;
    const int playerNmb = charController ? charController->playerNmb : 1;
    // The larger of the two numbers is taken, so the row reaches at least to this player's own
    // place even if totalPlayers is lower.
    const float rowEnd = multiplayerHUDOffset * static_cast<float>(std::max(totalPlayers, playerNmb));
    const float room = canvas->canvasRect().width - multiplayerHUDRightInset;
    // Four players at an offset of 500 need 2000. A canvas 1920 wide with an inset of 120 leaves
    // 1800, so the scale is 0.9. A row that fits, or a canvas with no room at all, keeps scale 1.
    return rowEnd > room && room > 0 ? room / rowEnd : 1;
}

// A pad plays this character: its on-screen buttons would lie over player 1's and take their touches.
void PrTopDownCharInventory::hideOnScreenControls() {
    engine::Canvas* canvas = hudCanvas();
    if (!canvas) return;
    // Looks at the direct children of the canvas. A Button or PointerEvents component is what
    // marks one as a control to hide.
    for (engine::Transform* child : canvas->transform().children()) {
        engine::GameObject& control = child->gameObject();
        if (control.getComponent<engine::Button>() || control.getComponent<engine::PointerEvents>()) control.setActive(false);
    }
}

bool PrTopDownCharInventory::holdsOwnHUD(const engine::Transform& canvas) const {
    // One of these parts lying inside the canvas is enough. Empty references are passed over, so a
    // HUD that lacks some parts can still be recognised.
    const engine::Ref<engine::GameObject>* roots[] = {&HUDHealthBar, &HUDDamageFullScreen, &HUDWeaponPicture};
    return std::any_of(std::begin(roots), std::end(roots),
                       [&](const auto* part) { return *part && (*part)->transform().isChildOf(canvas); });
}

// The canvas that holds the health panel and the on-screen controls.
engine::Canvas* PrTopDownCharInventory::hudCanvas() const {
    // Null when the health bar, its parent or a canvas above it is missing. Callers then leave the
    // controls alone and keep scale 1.
    engine::Transform* panel = HUDHealthBar ? HUDHealthBar->transform().parent() : nullptr;
    return panel ? panel->gameObject().getComponentInParent<engine::Canvas>() : nullptr;
}

void PrTopDownCharInventory::DestroyHUD() {
    // The weapon is told to stop first, since it holds references to HUD parts that are about to
    // be destroyed.
    if (PrWeapon* w = currentWeapon()) w->updateHUD = false;
    if (HUDDamageFullScreen) {
        if (engine::Transform* parent = HUDDamageFullScreen->transform().parent()) destroy(&parent->gameObject());
    }
    if (HUDWeaponPicture) {
        // The weapon picture lies one level deeper in its panel than the flash does, so here the
        // grandparent is removed.
        engine::Transform* parent = HUDWeaponPicture->transform().parent();
        if (engine::Transform* grandparent = parent ? parent->parent() : nullptr) destroy(&grandparent->gameObject());
    }
}

// Only stores the values. layOutHUD() reads them during start(), so they have to be set before
// then to shape the HUD.
void PrTopDownCharInventory::SetSplitScreen(bool active, int tPlayers) {
    splitScreen = active;
    totalPlayers = tPlayers;
}

void PrTopDownCharInventory::SetPlayerColors(int mode, int team, PrPlayerSettings* playerSettings) {
    if (!changeColorsInMultiplayer || !playerSettings) return;
    const PrPlayerSettings& s = *playerSettings;
    // Returns false for an index outside the list and leaves the colour untouched. With two
    // colours, team 2 is out of range and the renderers keep what they have.
    auto entry = [team](const std::vector<engine::Color>& colours, engine::Color& out) {
        if (team < 0 || team >= static_cast<int>(colours.size())) return false;
        out = colours[static_cast<std::size_t>(team)];
        return true;
    };
    engine::Color colour;
    bool apply = false;
    switch (mode) {
        case 0:
            // Mode 0 has a single colour, so team plays no part. Modes 1 and 2 use team as the
            // index into a list of player colours, mode 3 into the team colours.
            apply = s.useSinglePlayerColor;
            colour = s.singlePlayerColor;
            break;
        case 1: apply = entry(s.playerColor, colour); break;
        case 2: apply = s.useCoopPlayerColor && entry(s.coopPlayerColor, colour); break;
        case 3:
            log().info(std::to_string(team));
            apply = entry(s.teamColor, colour);
            break;
        default: break;
    }
    if (!apply) return;
    for (const engine::Ref<engine::Renderer>& renderer : MeshRenderers) {
        if (renderer) renderer->material().setColor("_MaskedColorA", colour);
    }
}

void PrTopDownCharInventory::showGrenades() {
    if (!HUDGrenadesCount) return;
    // The search includes inactive children, so the count stays right even while its text is
    // hidden.
    if (auto* text = HUDGrenadesCount->getComponentInChildren<engine::Text>(true)) text->text = std::to_string(grenadesCount);
}

void PrTopDownCharInventory::AIUpdatePlayerCount() {
    // Reaches the enemies that exist at this moment; one created later is not told by this call.
    for (engine::GameObject* enemy : world().findGameObjectsWithTag("Enemy")) enemy->sendMessage(kFindPlayers);
}

void PrTopDownCharInventory::SetNewSpeed(float speedFactor) {
    if (isDead || !charController) return;
    charController->m_MoveSpeedSpecialModifier = speedFactor;
}

void PrTopDownCharInventory::UnparentTransforms(engine::Transform* Target) {
    // Keeping the world position means the object stays where it was when it leaves its parent.
    if (Target) Target->setParent(nullptr, true);
}

// ---- inputs ---------------------------------------------------------------------------------

namespace {

// Turns an entry number into the name the input system knows. Null stands for a missing controller
// or an entry outside the map. The pointer goes into the controller's own list, so it is used at
// once and not stored.
const std::string* entryName(const engine::Ref<PrTopDownCharController>& controller, int entry) {
    if (!controller || entry < 0 || entry >= static_cast<int>(controller->playerCtrlMap.size())) return nullptr;
    return &controller->playerCtrlMap[static_cast<std::size_t>(entry)];
}

}  // namespace

// An entry that is not mapped reads as not pressed, so a short control map switches functions off
// without an error. The two functions below do the same.
bool PrTopDownCharInventory::button(int entry) const {
    const std::string* name = entryName(charController, entry);
    return name && world().service<engine::InputSystem>().getButton(*name);
}

bool PrTopDownCharInventory::buttonDown(int entry) const {
    const std::string* name = entryName(charController, entry);
    return name && world().service<engine::InputSystem>().getButtonDown(*name);
}

bool PrTopDownCharInventory::buttonUp(int entry) const {
    const std::string* name = entryName(charController, entry);
    return name && world().service<engine::InputSystem>().getButtonUp(*name);
}

// An unmapped axis reads as 0, the value of a stick at rest.
float PrTopDownCharInventory::axis(int entry) const {
    const std::string* name = entryName(charController, entry);
    return name ? world().service<engine::InputSystem>().getAxis(*name) : 0.0f;
}

// Each name is a string beside its member, so renaming the member does not change the name it is
// registered under. Internal state such as reported_, ownCanvases_ and padFireHeld_ is not
// registered.
void PrTopDownCharInventory::reflect(engine::TypeBuilder<PrTopDownCharInventory>& t) {
    using I = PrTopDownCharInventory;
    t.field("Health", &I::Health);
    t.field("ActualHealth", &I::ActualHealth);
    t.field("oneShotHealth", &I::oneShotHealth);
    t.field("isDead", &I::isDead);
    t.field("DestroyOnDead", &I::DestroyOnDead);
    t.field("Damaged", &I::Damaged);
    t.field("DamagedTimer", &I::DamagedTimer);
    t.field("enemyTeam", &I::enemyTeam);
    t.field("useTemperature", &I::useTemperature);
    t.field("temperature", &I::temperature);
    t.field("temperatureThreshold", &I::temperatureThreshold);
    t.field("temperatureDamage", &I::temperatureDamage);
    t.field("onFireSpeedFactor", &I::onFireSpeedFactor);
    t.field("tempTimer", &I::tempTimer);
    t.field("team", &I::team);
    t.field("DamageFX", &I::DamageFX);
    t.field("LastHitPos", &I::LastHitPos);
    t.field("MeshRenderers", &I::MeshRenderers);
    t.field("BurnAndFrozenVFXParent", &I::BurnAndFrozenVFXParent);
    t.field("frozenVFX", &I::frozenVFX);
    t.field("actualFrozenVFX", &I::actualFrozenVFX);
    t.field("burningVFX", &I::burningVFX);
    t.field("actualBurningVFX", &I::actualBurningVFX);
    t.field("damageSplatVFX", &I::damageSplatVFX);
    t.field("actualSplatVFX", &I::actualSplatVFX);
    t.field("deathVFX", &I::deathVFX);
    t.field("actualDeathVFX", &I::actualDeathVFX);
    t.field("useExplosiveDeath", &I::useExplosiveDeath);
    t.field("explosiveDeath", &I::explosiveDeath);
    t.field("damageThreshold", &I::damageThreshold);
    t.field("explosiveDeathVFX", &I::explosiveDeathVFX);
    t.field("actualExplosiveDeathVFX", &I::actualExplosiveDeathVFX);
    t.field("useRagdollDeath", &I::useRagdollDeath);
    t.field("ragdollForceFactor", &I::ragdollForceFactor);
    t.field("HUDHealthBar", &I::HUDHealthBar);
    t.field("HUDDamageFullScreen", &I::HUDDamageFullScreen);
    t.field("alwaysAim", &I::alwaysAim);
    t.field("playerWeaponLimit", &I::playerWeaponLimit);
    t.field("lastWeaponChange", &I::lastWeaponChange);
    t.field("Armed", &I::Armed);
    t.field("Weapon", &I::Weapon);
    t.field("actualWeaponTypes", &I::actualWeaponTypes);
    t.field("ActiveWeapon", &I::ActiveWeapon);
    t.field("CanShoot", &I::CanShoot);
    t.field("WeaponListObject", &I::WeaponListObject);
    t.field("WeaponList", &I::WeaponList);
    t.field("WeaponR", &I::WeaponR);
    t.field("WeaponL", &I::WeaponL);
    t.field("aimingIK", &I::aimingIK);
    t.field("useArmIK", &I::useArmIK);
    t.field("ThrowGrenadeMaxForce", &I::ThrowGrenadeMaxForce);
    t.field("grenadesPrefab", &I::grenadesPrefab);
    t.field("maxGrenades", &I::maxGrenades);
    t.field("grenadesCount", &I::grenadesCount);
    t.field("isThrowing", &I::isThrowing);
    t.field("Aiming", &I::Aiming);
    t.field("FireRateTimer", &I::FireRateTimer);
    t.field("LastFireTimer", &I::LastFireTimer);
    t.field("AimTarget", &I::AimTarget);
    t.field("HUDWeaponPicture", &I::HUDWeaponPicture);
    t.field("HUDWeaponBullets", &I::HUDWeaponBullets);
    t.field("HUDWeaponBulletsBar", &I::HUDWeaponBulletsBar);
    t.field("HUDWeaponClips", &I::HUDWeaponClips);
    t.field("HUDGrenadesCount", &I::HUDGrenadesCount);
    t.field("quickReloadPanel", &I::quickReloadPanel);
    t.field("quickReloadMarker", &I::quickReloadMarker);
    t.field("quickReloadZone", &I::quickReloadZone);
    t.field("useQuickReload", &I::useQuickReload);
    t.field("charController", &I::charController);
    t.field("charAnimator", &I::charAnimator);
    t.field("ArmIKTarget", &I::ArmIKTarget);
    t.field("CharacterIKController", &I::CharacterIKController);
    t.field("characterName", &I::characterName);
    t.field("changeColorsInMultiplayer", &I::changeColorsInMultiplayer);
    t.field("Stamina", &I::Stamina);
    t.field("StaminaRecoverSpeed", &I::StaminaRecoverSpeed);
    t.field("ActualStamina", &I::ActualStamina);
    t.field("StaminaRecoverLimit", &I::StaminaRecoverLimit);
    t.field("ActualStaminaRecover", &I::ActualStaminaRecover);
    t.field("UsingStamina", &I::UsingStamina);
    t.field("NoiseTrigger", &I::NoiseTrigger);
    t.field("actualNoise", &I::actualNoise);
    t.field("noiseDecaySpeed", &I::noiseDecaySpeed);
    t.field("FootStepsRate", &I::FootStepsRate);
    t.field("GeneralFootStepsVolume", &I::GeneralFootStepsVolume);
    t.field("Footsteps", &I::Footsteps);
    t.field("LastFootStepTime", &I::LastFootStepTime);
    t.field("Audio", &I::Audio);
    t.field("UseAngle", &I::UseAngle);
    t.field("UsableObject", &I::UsableObject);
    t.field("UsingObject", &I::UsingObject);
    t.field("PickupObj", &I::PickupObj);
    t.field("BlueKeys", &I::BlueKeys);
    t.field("RedKeys", &I::RedKeys);
    t.field("YellowKeys", &I::YellowKeys);
    t.field("FullKeys", &I::FullKeys);
    t.field("Compass", &I::Compass);
    t.field("CompassDistance", &I::CompassDistance);
    t.field("CompassActive", &I::CompassActive);
    t.field("CompassTarget", &I::CompassTarget);
    t.field("HUDStaminaBar", &I::HUDStaminaBar);
    t.field("HUDUseHelper", &I::HUDUseHelper);
    t.field("HUDColorBar", &I::HUDColorBar);
    t.field("HUDGrenadesIcon", &I::HUDGrenadesIcon);
    t.field("HUDDamage", &I::HUDDamage);
    t.field("multiplayerHUDOffset", &I::multiplayerHUDOffset);
    t.field("multiplayerHUDRightInset", &I::multiplayerHUDRightInset);
    t.field("splitScreen", &I::splitScreen);
    t.field("totalPlayers", &I::totalPlayers);
    t.field("splitOff", &I::splitOff);
    t.field("splitMargins", &I::splitMargins);
    t.field("splitScaleFactor", &I::splitScaleFactor);
    t.field("Canvases", &I::Canvases);
    t.operation("PlayerTeam", &I::PlayerTeam);
    t.operation("BulletPos", &I::BulletPos);
    t.operation("ApplyTempMod", &I::ApplyTempMod);
    t.operation("ApplyDamage", &I::ApplyDamage);
    t.operation("ApplyDamageNoVFX", &I::ApplyDamageNoVFX);
    t.operation("ApplyDamagePassive", &I::ApplyDamagePassive);
    t.operation("SetHealth", &I::SetHealth);
    t.operation("ApplyOneShotHealth", &I::ApplyOneShotHealth);
    t.operation("ApplyTemperature", &I::ApplyTemperature);
    t.operation("applyTemperatureDamage", &I::applyTemperatureDamage);
    t.operation("Die", &I::Die);
    t.operation("SpawnTeleportFX", &I::SpawnTeleportFX);
    t.operation("InstantiateWeapons", &I::InstantiateWeapons);
    t.operation("InitializeWeapons", &I::InitializeWeapons);
    t.operation("EquipWeapon", &I::EquipWeapon);
    t.operation("ChangeWeapon", &I::ChangeWeapon);
    t.operation("ChangeToWeapon", &I::ChangeToWeapon);
    t.operation("OnBtnClickShootDown", &I::OnBtnClickShootDown);
    // The weapon code starts and cancels its repeated shots by this same name, so the two strings
    // have to stay equal.
    t.operation("OnBtnClickShoot", &I::OnBtnClickShoot);
    t.operation("OnBtnClickShootUp", &I::OnBtnClickShootUp);
    t.operation("WeaponReload", &I::WeaponReload);
    t.operation("EndReload", &I::EndReload);
    t.operation("QuickReloadActive", &I::QuickReloadActive);
    t.operation("MeleeEvent", &I::MeleeEvent);
    t.operation("EndMelee", &I::EndMelee);
    t.operation("ThrowG", &I::ThrowG);
    t.operation("EndThrow", &I::EndThrow);
    t.operation("EnableArmIK", &I::EnableArmIK);
    t.operation("PickupWeapon", &I::PickupWeapon);
    t.operation("LoadGrenades", &I::LoadGrenades);
    t.operation("LoadBulletsAndClipsState", &I::LoadBulletsAndClipsState);
    t.operation("MakeNoise", &I::MakeNoise);
    t.operation("OnBtnClickReload", &I::OnBtnClickReload);
    t.operation("OnBtnClickChangeWeapon", &I::OnBtnClickChangeWeapon);
    t.operation("OnBtnClickGrenade", &I::OnBtnClickGrenade);
    t.operation("OnBtnClickUse", &I::OnBtnClickUse);
    t.operation("PickupItem", &I::PickupItem);
    t.operation("StartUsingGeneric", &I::StartUsingGeneric);
    t.operation("StopUse", &I::StopUse);
    t.operation("EndPickup", &I::EndPickup);
    t.operation("PickupKey", &I::PickupKey);
    t.operation("ActivateCompass", &I::ActivateCompass);
    t.operation("DeactivateCompass", &I::DeactivateCompass);
    t.operation("TestAssignTarget", &I::TestAssignTarget);
    t.operation("CreateNoiseTrigger", &I::CreateNoiseTrigger);
    t.operation("FootStep", &I::FootStep);
    t.operation("RollSound", &I::RollSound);
    t.operation("InitializeHUD", &I::InitializeHUD);
    t.operation("DestroyHUD", &I::DestroyHUD);
    t.operation("AIUpdatePlayerCount", &I::AIUpdatePlayerCount);
    t.operation("SetNewSpeed", &I::SetNewSpeed);
    t.operation("UnparentTransforms", &I::UnparentTransforms);
}

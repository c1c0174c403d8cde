/*
 * Runs a timed use from request to message. useBy stores the user and calls Use, which settles the
 * key and sets InUse; update then advances the timer and bar until ResetUse completes the use or
 * CancelUse drops it. Both endings go through releaseUser, since the user waits for the stop
 * message. The trigger handlers only deal with the prompt and the target reference, and their key
 * test has to agree with takeKey, or the label would promise a use that is refused.
 */
#include "game/devices/usable_device.h"

#include "engine/core/name.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "game/combat/char_inventory.h"
#include "game/data/messages.h"
#include "game/devices/keys.h"

void PrUsableDevice::start() {
    if (MeshSelector) {
        MeshSelector->setActive(false);
        UseText = MeshSelector->getComponentInChildren<engine::TextMesh>(true);
        if (UseBar) {
            if (auto* bar = UseBar->getComponent<engine::Renderer>()) bar->material().setColor(UseBaseColor);
            // The bar is shown and hidden through its parent, looked up here from the hierarchy; a
            // bar without a parent leaves UseBarParent null, and showBarParent then does nothing.
            engine::Transform* parent = UseBar->transform().parent();
            UseBarParent = parent ? &parent->gameObject() : nullptr;
            showBarParent(false);
        }
    }
    if (KeyType != Key::None && AffectedTarget) {
        AffectedTarget->sendMessage(kSetKeyColors, static_cast<int>(KeyType));
    }
}

void PrUsableDevice::Use() {
    if (IsEnabled && !InUse) {
        if (KeyType == Key::None) {
            InUse = true;
        } else if (takeKey()) {
            // The key is paid once: with KeyType now None, later uses are free, even if this one
            // is cancelled before it ends.
            KeyType = Key::None;
            InUse = true;
        } else {
            // The user is already waiting at this point, so a refusal must also send the stop
            // message.
            CancelUse();
        }
    }
    if (KeyType == Key::None && AffectedTarget) AffectedTarget->sendMessage(kResetActiveColor);
    if (InUse) showBarParent(true);
    InUseTimer = 0;
}

void PrUsableDevice::update() {
    if (!IsEnabled || !InUse) return;
    // The player stands still while using; a use whose target has gone would hold them for ever.
    if (!AffectedTarget) {
        CancelUse();
        return;
    }
    if (InUseTimer < UseDelay) {
        InUseTimer += deltaTime();
        // The bar's width is the elapsed share: with UseDelay 2 and a timer of 0.5 it is 0.25. The
        // use completes on the update after the timer reaches the delay; a delay of 0 completes on
        // the first update.
        scaleBar({UseDelay != 0 ? InUseTimer / UseDelay : 1, 0.6f, 1});
    } else {
        ResetUse();
    }
}

void PrUsableDevice::ResetUse() {
    showBarParent(false);
    // The state is cleared before the messages go out, so whatever handles them finds the device
    // idle.
    InUse = false;
    InUseTimer = 0;
    if (AffectedTarget) AffectedTarget->sendMessage(engine::Name(MessageToSend));
    releaseUser();
    scaleBar({0, 1, 1});
}

// Ends the use like ResetUse, but the target is not told.
void PrUsableDevice::CancelUse() {
    showBarParent(false);
    InUse = false;
    InUseTimer = 0;
    releaseUser();
}

void PrUsableDevice::onTriggerStay(engine::Collider& other) {
    if (!other.compareTag("Player") || !MeshSelector || !IsEnabled) return;
    MeshSelector->setActive(true);
    if (!AffectedTarget) AffectedTarget = &other.gameObject();
    if (!UseText || KeyType == Key::None) return;
    const int key = devices::pickupKeyOfDeviceKey(static_cast<int>(KeyType));
    auto* inventory = other.gameObject().getComponentInParent<PrTopDownCharInventory>();
    const int* own = inventory ? devices::keyCounter(*inventory, key) : nullptr;
    // Same condition as in takeKey: one key of the device's colour or one master key is enough.
    const bool hasKey = inventory && ((own && *own >= 1) || inventory->FullKeys >= 1);
    if (hasKey) {
        UseText->text = "Use";
        UseText->color = engine::Color::white();
    } else {
        UseText->text = "Need " + devices::keyName(key) + " Key";
        UseText->color = devices::deviceKeyColor(static_cast<int>(KeyType));
    }
    UseText->lineSpacing = 1;
}

void PrUsableDevice::onTriggerExit(engine::Collider& other) {
    if (!other.compareTag("Player") || !MeshSelector) return;
    MeshSelector->setActive(false);
    // A target that is some other object stays; only a reference to the leaving player is dropped.
    if (AffectedTarget.get() == &other.gameObject()) AffectedTarget = nullptr;
}

void PrUsableDevice::useBy(engine::GameObject& user) {
    User = &user;
    Use();
}

bool PrUsableDevice::takeKey() {
    auto* inventory = User ? User->getComponentInParent<PrTopDownCharInventory>() : nullptr;
    if (!inventory) return false;
    // Converts the numbering first: a Red device key, 3, becomes pickup key 2, whose counter is
    // RedKeys.
    int* own = devices::keyCounter(*inventory, devices::pickupKeyOfDeviceKey(static_cast<int>(KeyType)));
    if (own && *own >= 1) {
        --*own;
        return true;
    }
    if (inventory->FullKeys >= 1) {
        --inventory->FullKeys;
        return true;
    }
    return false;
}

void PrUsableDevice::showBarParent(bool shown) {
    if (UseBarParent) UseBarParent->setActive(shown);
}

void PrUsableDevice::scaleBar(const engine::Vector3& scale) {
    if (UseBar) UseBar->transform().setLocalScale(scale);
}

void PrUsableDevice::releaseUser() {
    if (User) User->sendMessage(kStopUse);
    // Forgetting the user keeps a later ending from sending the stop message to them again.
    User = nullptr;
}

void PrUsableDevice::reflect(engine::TypeBuilder<PrUsableDevice>& t) {
    t.field("IsEnabled", &PrUsableDevice::IsEnabled);
    t.field("AffectedTarget", &PrUsableDevice::AffectedTarget);
    t.field("MessageToSend", &PrUsableDevice::MessageToSend);
    t.field("UseDelay", &PrUsableDevice::UseDelay);
    t.field("InUse", &PrUsableDevice::InUse);
    t.field("InUseTimer", &PrUsableDevice::InUseTimer);
    t.field("User", &PrUsableDevice::User);
    t.field("KeyType", &PrUsableDevice::KeyType);
    t.field("MeshSelector", &PrUsableDevice::MeshSelector);
    t.field("UseBar", &PrUsableDevice::UseBar);
    t.field("UseBaseColor", &PrUsableDevice::UseBaseColor);
    t.field("UseBarParent", &PrUsableDevice::UseBarParent);
    t.field("UseText", &PrUsableDevice::UseText);
    t.field("InteractIcon", &PrUsableDevice::InteractIcon);
    t.operation("Use", &PrUsableDevice::Use);
    t.operation("ResetUse", &PrUsableDevice::ResetUse);
    t.operation("CancelUse", &PrUsableDevice::CancelUse);
}

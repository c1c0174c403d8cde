#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../combat/inventory_fixture.h"
#include "game/devices/door_manager.h"
#include "game/devices/items_spawner.h"
#include "game/devices/pickup_object.h"
#include "game/devices/register.h"
#include "game/devices/usable_device.h"

namespace devices_test {

// Hears what pickups send upwards and what devices send their target, in arrival order.
struct Listener : engine::Component {
    std::vector<std::string> heard;
    void TargetPickedUp() { heard.push_back("TargetPickedUp"); }
    void CollectablePickup() { heard.push_back("CollectablePickup"); }
    void SetKeyColors(int key) { heard.push_back("SetKeyColors " + std::to_string(key)); }
    void ResetActiveColor() { heard.push_back("ResetActiveColor"); }
    void Action() { heard.push_back("Action"); }
    void StopUse() { heard.push_back("StopUse"); }
    static void reflect(engine::TypeBuilder<Listener>& t) {
        t.operation("TargetPickedUp", &Listener::TargetPickedUp);
        t.operation("CollectablePickup", &Listener::CollectablePickup);
        t.operation("SetKeyColors", &Listener::SetKeyColors);
        t.operation("ResetActiveColor", &Listener::ResetActiveColor);
        t.operation("Action", &Listener::Action);
        t.operation("StopUse", &Listener::StopUse);
    }
};

inline void registerTestTypes() {
    static const bool once = [] {
        registerDevicesTypes();
        engine::registerType<Listener>("DevicesTestListener");
        return true;
    }();
    (void)once;
}

// The shipped player character on a floor (from the inventory tests), with the devices registered.
class DevicesWorld : public inventory_test::InventoryWorld {
protected:
    DevicesWorld() { registerTestTypes(); }

    // A trigger zone tagged "Pickup" at `at` carrying pickup kind K, under `parent` when given.
    template <class K>
    K& pickup(engine::Vector3 at, engine::GameObject* parent = nullptr) {
        engine::GameObject& g = zone("Pickup" + std::to_string(++made_), "Pickup", at);
        if (parent) g.transform().setParent(&parent->transform());
        return *g.addComponent<K>();
    }
    // A device zone tagged "Usable" at `at`, with a selector holding a prompt and a bar under a parent.
    PrUsableDevice& device(engine::Vector3 at, engine::GameObject* target) {
        engine::GameObject& g = zone("Device" + std::to_string(++made_), "Usable", at);
        engine::GameObject& selector = child("Selector", g);
        child("Prompt", selector).addComponent<engine::TextMesh>();
        engine::GameObject& bar = child("Bar", child("BarParent", g));
        bar.addComponent<engine::MeshRenderer>();
        auto* d = g.addComponent<PrUsableDevice>();
        d->AffectedTarget = target;
        d->MeshSelector = &selector;
        d->UseBar = &bar;
        return *d;
    }
    engine::GameObject& child(const std::string& name, engine::GameObject& parent) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setParent(&parent.transform(), false);
        return g;
    }
    Listener& listener(const std::string& name) { return *world.createObject(name).addComponent<Listener>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.tick(inventory_test::kDt);
    }

private:
    int made_ = 0;
};

}  // namespace devices_test

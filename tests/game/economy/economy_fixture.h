/*
 * Builds a small world around one economy manager, so that tests can drive it frame by frame
 * without a scene file. The constructor fills the store and wires the manager's counters, buttons,
 * pages and banners, but doesn't tick: a test can still change fields before the manager starts
 * with its first tick(). Helper objects are placed below the manager, where broadcasts reach them
 * and messages sent upwards from them arrive at it. The remaining helpers read back what is shown
 * or press a panel's button.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/platform/key_value_store.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/app/platform_message.h"
#include "game/economy/data_mgr.h"
#include "game/economy/door_manager.h"
#include "game/economy/register.h"

namespace economy_test {

// Frame length in seconds. A quarter has an exact binary form, so tests can add up frames and
// compare times without rounding errors.
constexpr float kDt = 0.25f;

// A manager on a dev build with its counters, bonus buttons, pages and banners built in code; the
// store holds `mode` under the play-mode key.
struct EconomyWorld {
    explicit EconomyWorld(int mode = 0) {
        registerEconomyTypes();
        // The platform message state is static and outlives a world, so it is reset here before
        // the server type is set; otherwise one test could affect the next.
        Zorvin::PlatformMessage::reset();
        Zorvin::PlatformMessage::mServertype = Zorvin::PlatformMessage::SERVER_DEV;
        engine::installContent(world);
        auto owned = std::make_unique<engine::MemoryStore>();
        // The plain pointer has to be taken before the store is moved into the platform services,
        // which own it from then on.
        store = owned.get();
        engine::platformServices(world).setStore(std::move(owned));
        // Written before the manager exists, so the mode is in place however early the manager
        // reads it.
        store->setInt("LocalData_Mode", mode);
        engine::GameObject& root = world.createObject("My");
        mgr = root.addComponent<MyDataMgr>();
        mgr->_coin = 100;
        mgr->_oil = 30;
        mgr->cointext = text("cointext");
        mgr->oiltext = text("oiltext");
        mgr->fx = text("fx");
        mgr->numtext = text("numtext");
        for (int i = 0; i < 3; ++i) mgr->ADBtns.push_back(child("ADBtn" + std::to_string(i)).addComponent<engine::Button>());
        for (int i = 0; i < 4; ++i) mgr->Pages.push_back(&hidden("Page" + std::to_string(i)));
        // Index 0 is the victory banner and index 1 the defeat banner; the ending tests rely on
        // this order. Both start hidden.
        mgr->Resultobjs = {&hidden("Victory"), &hidden("Defeat")};
    }

    engine::GameObject& child(const std::string& name) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setParent(&mgr->transform(), false);
        return g;
    }
    // The object itself is switched off, so it shows up only when something activates it.
    engine::GameObject& hidden(const std::string& name) {
        engine::GameObject& g = child(name);
        g.setActive(false);
        return g;
    }
    engine::Text* text(const std::string& name) { return child(name).addComponent<engine::Text>(); }
    engine::Text* textUnder(engine::GameObject& parent, const std::string& name) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setParent(&parent.transform(), false);
        return g.addComponent<engine::Text>();
    }
    engine::GameObject& under(engine::GameObject& parent, const std::string& name) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setParent(&parent.transform(), false);
        return g;
    }
    // The five upgrade panels: text at child 2, button at child 3 with the prices at its children 1 and 3.
    void addPanels() {
        // Needs Pages[1], which the constructor makes. Tests that use panelText, priceText or
        // pressPanel must call this first, since `changeBtn` is empty until then.
        for (int i = 0; i < 5; ++i) {
            engine::GameObject& panel = under(*mgr->Pages[1], "Panel" + std::to_string(i));
            panel.setActive(false);
            // The objects "a" and "b" are fillers. Children are found by index, so they must be
            // created in this order for the text to be child 2 and the button child 3.
            under(panel, "a");
            under(panel, "b");
            textUnder(panel, "Text");
            engine::GameObject& button = under(panel, "Button");
            button.addComponent<engine::Button>();
            under(button, "a");
            textUnder(button, "Gold");
            under(button, "b");
            textUnder(button, "Oil");
            mgr->changeBtn.push_back(&panel);
        }
    }
    const std::string& panelText(int i) const {
        return mgr->changeBtn[static_cast<std::size_t>(i)]->transform().child(2)->gameObject().getComponent<engine::Text>()->text;
    }
    const std::string& priceText(int i, int child) const {
        return mgr->changeBtn[static_cast<std::size_t>(i)]->transform().child(3)->child(child)->gameObject().getComponent<engine::Text>()->text;
    }
    // Returns false when nothing listens to the button, so a test can tell a panel that isn't
    // hooked up from one that was pressed.
    bool pressPanel(int i) {
        auto* b = mgr->changeBtn[static_cast<std::size_t>(i)]->transform().child(3)->gameObject().getComponent<engine::Button>();
        if (b->onClick.listenerCount() == 0) return false;
        b->onClick.invoke(*b);
        return true;
    }
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.tick(kDt);
    }
    // Looks at the whole chain of parents: an active object below a hidden page counts as not
    // shown.
    bool shown(const engine::Ref<engine::GameObject>& g) const { return g->activeInHierarchy(); }
    bool buttonShown(int i) const { return mgr->ADBtns[static_cast<std::size_t>(i)]->gameObject().activeInHierarchy(); }

    // Owns the objects and, through its services, the store. The two pointers below are borrowed
    // and valid only as long as this world lives.
    engine::World world;
    engine::MemoryStore* store = nullptr;
    MyDataMgr* mgr = nullptr;
};

}  // namespace economy_test

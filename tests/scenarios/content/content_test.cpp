// Every scene in the build list and every template under content/ must load without errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/platform/platform_services.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"
#include "game/combat/weapon.h"
#include "game/data/player_info.h"
#include "game/data/settings.h"

namespace {

class ShippedContent : public ::testing::Test {
protected:
    void SetUp() override { desktop::registerAllTypes(); }
};

// Errors that mean a scene or one of its components is broken (a failed hook, an empty reference, a
// file that does not load), as against what a scene may report about its surroundings on purpose.
bool brokenContent(const std::string& text) {
    for (const char* sign : {"failed in", "could not be loaded", "reference is empty", "has no receiver", "not found"}) {
        if (text.find(sign) != std::string::npos) return true;
    }
    return false;
}

TEST_F(ShippedContent, EverySceneOfTheBuildListLoads) {
    engine::World world;
    engine::Content& content = engine::installContent(world);
    engine::platformServices(world).setBridge(desktop::makeStandIn(world, content.root() / "platform/default.json"));
    ASSERT_FALSE(world.buildList().empty());
    for (std::size_t i = 0; i < world.buildList().size(); ++i) {
        SCOPED_TRACE(world.buildList()[i].name);
        EXPECT_TRUE(world.loadSceneNow(static_cast<int>(i)));
        EXPECT_EQ(world.activeScene().name(), world.buildList()[i].name);
        world.tick(0.02f);
    }
    for (const engine::LogEntry& e : world.log().entries()) {
        EXPECT_FALSE(e.level == engine::LogLevel::Error && brokenContent(e.text)) << e.text;
    }
}

// Each scene alone, as a player would find it: ten seconds of game time without one error logged (a
// failed hook or an empty reference is logged as an error).
TEST_F(ShippedContent, EverySceneOfTheBuildListRunsTenSecondsWithoutAnError) {
    std::vector<std::string> scenes;
    {
        engine::World probe;
        engine::installContent(probe);
        for (const auto& entry : probe.buildList()) scenes.push_back(entry.name);
    }
    ASSERT_GE(scenes.size(), 20u);
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        Zorvin::GameEntry::reset();
        Zorvin::PlatformMessage::reset();
        PrPlayerInfo::resetStatics();
        engine::World world;
        engine::Content& content = engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, content.root() / "platform/default.json"));
        world.setScreenSize(1280, 720);
        world.random().seed(7);
        ASSERT_TRUE(world.loadSceneNow(name));
        for (int frame = 0; frame < 500; ++frame) world.tick(0.02f);
        EXPECT_GE(world.time().time, 9.99f);
        for (const engine::LogEntry& e : world.log().entries()) {
            EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
        }
    }
    Zorvin::GameEntry::reset();
    Zorvin::PlatformMessage::reset();
    PrPlayerInfo::resetStatics();
}

TEST_F(ShippedContent, EveryTemplateLoads) {
    engine::World world;
    engine::Content& content = engine::installContent(world);
    const auto dir = content.root() / "templates";
    int loaded = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        std::string path = std::filesystem::relative(entry.path(), dir).replace_extension().generic_string();
        SCOPED_TRACE(path);
        EXPECT_NO_THROW(content.loadTemplate(path));
        ++loaded;
    }
    EXPECT_GT(loaded, 0);
}

// The HUD pictures the weapon the player holds from the model the weapon is drawn with in the hand.
TEST_F(ShippedContent, EveryMenuWeaponIsPicturedFromItsOwnModel) {
    engine::World world;
    engine::Content& content = engine::installContent(world);
    const auto& list = content.asset<PrWeaponList>("settings/weapons");
    ASSERT_EQ(list.weapons.size(), 9U);
    for (const auto& weapon : list.weapons) {
        ASSERT_TRUE(weapon);
        SCOPED_TRACE(weapon->name());
        const auto* w = weapon->getComponent<PrWeapon>();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->WeaponPicture) << "no picture";
        const auto* held = weapon->getComponentInChildren<engine::MeshRenderer>(true);
        ASSERT_TRUE(held && held->mesh);
        EXPECT_TRUE(w->WeaponPicture->texture.empty());
        EXPECT_EQ(w->WeaponPicture->model.get(), held->mesh.get());
        EXPECT_FALSE(held->mesh->placeholder);
    }
}

}  // namespace

// Where the players' HUD panels land on the screen in the shipped multi-player levels, for one to four
// players, a shared screen and a split one, at a desktop, a narrow and a phone's screen size: no panel
// under the pause button or under another player's panel, none off the screen, none shrunk unreadably.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/layout.h"
#include "game/combat/char_inventory.h"
#include "game/data/player_info.h"
#include "game/levels/game_setup.h"

namespace engine {
// Found by argument lookup, so failure messages print a rect.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << " " << r.width << " x " << r.height << ")";
}
}  // namespace engine

namespace {

constexpr float kDt = 1.0f / 50;
// The health panel's height in the character template, and the least share of it a panel keeps.
constexpr float kHealthPanelHeight = 74;
constexpr float kLeastScale = 0.7f;

struct Panel {
    std::string name;
    int player;
    engine::Rect rect;
};

class HudLayout : public ::testing::Test {
protected:
    void SetUp() override { desktop::registerAllTypes(); }
    void TearDown() override {
        players().playersInGame = {true, false, false, false};
        players().selectedCharacters.clear();
        players().finalPlayerCount = 0;
        PrPlayerInfo::resetStatics();
    }
    PrPlayerSettings& players() { return content->asset<PrPlayerSettings>("settings/players"); }

    // Loads `scene` with the first `count` players in, on a `split` or shared screen, and runs the
    // frames in which the characters start and lay out their HUDs.
    PrGameSetup& play(const std::string& scene, int count, bool split) {
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        input.loadMap(content->root() / "input.json");
        // As the lobby hands them over: the first `count` players in, each the standard character.
        engine::GameObject& character = content->loadTemplate("characters/player");
        players().playersInGame.assign(4, false);
        players().selectedCharacters.assign(4, nullptr);
        for (std::size_t slot = 0; slot < static_cast<std::size_t>(count); ++slot) {
            players().playersInGame[slot] = true;
            players().selectedCharacters[slot] = &character;
        }
        players().finalPlayerCount = count;
        EXPECT_TRUE(world.loadSceneNow(scene));
        world.tick(kDt);
        PrGameSetup& setup = *world.findObjectOfType<PrGameSetup>();
        if (setup.useSplitScreen != split) {
            setup.useSplitScreen = split;
            setup.NewMultiplayerMatch(count);
            world.tick(kDt);
        }
        world.tick(kDt);
        world.tick(kDt);
        return setup;
    }

    static std::vector<Panel> panelsOf(const PrGameSetup& setup) {
        std::vector<Panel> panels;
        for (int slot = 0; slot < 4; ++slot) {
            const PrTopDownCharInventory* inventory = setup.playersInventorys.at(static_cast<std::size_t>(slot)).get();
            if (!inventory) continue;
            const std::pair<const char*, const engine::Ref<engine::GameObject>*> parts[] = {
                {"health", &inventory->HUDHealthBar}, {"weapon", &inventory->HUDWeaponBulletsBar}};
            for (const auto& [name, bar] : parts) {
                const engine::Transform* panel = (*bar)->transform().parent();
                panels.push_back({name, slot + 1, panel->gameObject().getComponent<engine::RectTransform>()->screenRect()});
            }
        }
        return panels;
    }

    engine::World world;
    engine::Content* content = &engine::installContent(world);
    engine::InputSystem& input = world.service<engine::InputSystem>();
};

TEST_F(HudLayout, NoPlayersPanelLiesUnderThePauseButtonAnotherPanelOrOffTheScreen) {
    struct Case {
        const char* scene;
        bool split;
        int width;
        int height;
    };
    const Case cases[] = {
        {"Survival01", false, 1280, 720},  {"TowerDefense01", false, 1280, 720}, {"DeathMatch01", true, 1280, 720},
        {"DeathMatch01", false, 1280, 720}, {"Survival01", false, 960, 720},     {"Survival01", false, 2340, 1080},
        {"DeathMatch01", true, 960, 720},
    };
    for (const Case& c : cases) {
        for (int count = 1; count <= 4; ++count) {
            SCOPED_TRACE(testing::Message() << c.scene << (c.split ? " split" : " shared") << " at " << c.width << " x "
                                            << c.height << ", " << count << " players");
            world.setScreenSize(c.width, c.height);
            const PrGameSetup& setup = play(c.scene, count, c.split);
            const std::vector<Panel> panels = panelsOf(setup);
            ASSERT_EQ(panels.size(), static_cast<std::size_t>(2 * count));
            const engine::Rect pause = world.find("BtnPause")->getComponent<engine::RectTransform>()->screenRect();
            const engine::Rect screen{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)};
            for (std::size_t i = 0; i < panels.size(); ++i) {
                const Panel& a = panels[i];
                EXPECT_FALSE(a.rect.overlaps(pause)) << "player " << a.player << "'s " << a.name << " panel " << a.rect
                                                     << " under the pause button " << pause;
                EXPECT_TRUE(a.rect.xMin() >= 0 && a.rect.yMin() >= 0 && a.rect.xMax() <= screen.xMax() &&
                            a.rect.yMax() <= screen.yMax())
                    << "player " << a.player << "'s " << a.name << " panel " << a.rect << " leaves the screen";
                for (std::size_t j = i + 1; j < panels.size(); ++j) {
                    const Panel& b = panels[j];
                    if (a.player == b.player) continue;
                    EXPECT_FALSE(a.rect.overlaps(b.rect)) << "player " << a.player << "'s " << a.name << " panel " << a.rect
                                                          << " and player " << b.player << "'s " << b.name << " panel "
                                                          << b.rect;
                }
            }
            const float canvasScale = world.findObjectOfType<PrTopDownCharInventory>()
                                          ->HUDHealthBar->getComponentInParent<engine::Canvas>()
                                          ->appliedScaleFactor();
            EXPECT_GE(panels[0].rect.height / canvasScale, kLeastScale * kHealthPanelHeight);
        }
    }
}

// A death match on a shared screen shows each player's frags under that player's HUD column, also when
// four HUDs shrink to leave the pause button's corner free.
TEST_F(HudLayout, SharedScreenFragLabelsStandUnderTheirPlayersHud) {
    const int widths[] = {1280, 960};
    for (int width : widths) {
        for (int count = 2; count <= 4; ++count) {
            SCOPED_TRACE(testing::Message() << width << " x 720, " << count << " players");
            world.setScreenSize(width, 720);
            const PrGameSetup& setup = play("DeathMatch01", count, false);
            const std::vector<Panel> panels = panelsOf(setup);
            ASSERT_EQ(panels.size(), static_cast<std::size_t>(2 * count));
            for (const Panel& health : panels) {
                if (health.name != "health") continue;
                const engine::Rect weapon = panels[static_cast<std::size_t>(2 * health.player - 1)].rect;
                const engine::Rect label = setup.fragCounter.at(static_cast<std::size_t>(health.player - 1))
                                               ->getComponent<engine::RectTransform>()
                                               ->screenRect();
                const float centre = label.x + label.width / 2;
                EXPECT_TRUE(centre > health.rect.xMin() && centre < health.rect.xMax())
                    << "player " << health.player << "'s label " << label << " beside the HUD " << health.rect;
                EXPECT_LE(label.yMax(), weapon.yMin()) << "player " << health.player << "'s label " << label
                                                       << " over the HUD " << weapon;
            }
        }
    }
}

// One player keeps the template's place: the health panel 20 units in from the upper left corner.
TEST_F(HudLayout, OnePlayerKeepsTheTemplatesPlace) {
    const PrGameSetup& setup = play("Survival01", 1, false);
    const engine::Rect health = panelsOf(setup).at(0).rect;
    EXPECT_EQ(health, (engine::Rect{20, 720 - 20 - kHealthPanelHeight, 300, kHealthPanelHeight}));
}

}  // namespace

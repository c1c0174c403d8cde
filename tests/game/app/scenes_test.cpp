// The app's scenes in the build list: where they sit, and that they load and run cleanly.
#include <gtest/gtest.h>

#include "tests/game/app/app_world.h"

namespace {

using app_test::AppWorld;

TEST(AppScenes, StartIsFirstAndTheMenuSecond) {
    AppWorld app("dev_server", 1);
    ASSERT_GE(app.world.buildList().size(), 3u);
    EXPECT_EQ(app.world.buildList()[0].name, Zorvin::PlatformMessage::SCENE_STARE);
    EXPECT_EQ(app.world.buildList()[1].name, "my001");
    EXPECT_EQ(app.world.sceneIndexOf("StartScreen"), 2);
}

TEST(AppScenes, EachLoadsAndRunsWithoutErrors) {
    for (const char* scene : {"Start", "my001", "StartScreen"}) {
        SCOPED_TRACE(scene);
        AppWorld app("public_server", 2);
        Zorvin::PlatformMessage::url = "https://127.0.0.1:1/YundoAD/mgss.txt";
        ASSERT_TRUE(app.world.loadSceneNow(scene));
        app.tick(10);
        for (const engine::LogEntry& e : app.world.log().entries()) {
            // The remote switch has no server here; only that may fail.
            if (e.text.starts_with("Error While Sending: ")) continue;
            EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
        }
    }
}

TEST(AppScenes, TheStartSceneHasThePagesTheDialogNeeds) {
    AppWorld app("public_server", 1);
    app.startApp();
    auto& ui = app.ui();
    EXPECT_EQ(ui.mysdk->name(), "mysdk");
    EXPECT_EQ(ui.mysdk->transform().parent(), nullptr);
    EXPECT_EQ(ui.pag_Advise->transform().childCount(), 3);
    EXPECT_EQ(ui.protocol.size(), 3u);
    EXPECT_NE(ui.pag_hwlogin->transform().find("BtnEnter"), nullptr);
    EXPECT_NE(ui.pag_hwlogin->transform().find("BtnExit"), nullptr);
    for (const char* name : {"btn_ok", "btn_no", "btn_close"}) EXPECT_NE(app.object(name).getComponent<engine::Button>(), nullptr);
    EXPECT_EQ(ui.rt_mask->gameObject().name(), "rt_mask");
    EXPECT_EQ(ui.rt_content->gameObject().name(), "rt_content");
    EXPECT_EQ(ui.pag_btn->name(), "pag_btn");

    // The text leaves room for the button row until consent; then it grows down over the row.
    EXPECT_EQ(ui.rt_mask->offsetMin(), engine::Vector2(20, 150));
    EXPECT_EQ(ui.rt_mask->offsetMax(), engine::Vector2(-20, -120));
    ASSERT_TRUE(app.click("btn_ok"));
    EXPECT_EQ(ui.rt_mask->offsetMin(), engine::Vector2(20, 10));
    EXPECT_EQ(ui.rt_mask->offsetMax(), engine::Vector2(-20, -120));
}

}  // namespace

// Every scene in the build list and every template under content/ must load without errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/src/register_all.h"
#include "engine/content/content.h"

namespace {

class ShippedContent : public ::testing::Test {
protected:
    void SetUp() override { desktop::registerAllTypes(); }
};

TEST_F(ShippedContent, EverySceneOfTheBuildListLoads) {
    engine::World world;
    engine::installContent(world);
    ASSERT_FALSE(world.buildList().empty());
    for (std::size_t i = 0; i < world.buildList().size(); ++i) {
        SCOPED_TRACE(world.buildList()[i].name);
        EXPECT_TRUE(world.loadSceneNow(static_cast<int>(i)));
        EXPECT_EQ(world.activeScene().name(), world.buildList()[i].name);
        world.tick(0.02f);
    }
    for (const engine::LogEntry& e : world.log().entries()) {
        EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    }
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

}  // namespace

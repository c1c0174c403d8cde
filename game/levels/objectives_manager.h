#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/ui/graphics.h"
#include "game/levels/objective.h"

// Opens the level's objectives one after another, each after a short delay, shows the current one's
// title, description and timer on a HUD and a banner when one is done, and says when all are clear.
// It sits on the game setup object, which it tells of every objective's end and of a game over.
struct PrObjectivesManager : engine::Component {
    bool ObjectiveManagerActive = false;
    float delayTimer = 3;
    float actualTimer = 0;
    bool delayTimerActive = false;
    float timeToShowCompleteMissionHUD = 2;
    float complMissionHUDTimer = 0;
    bool complMissionHUDVisible = false;
    int startingObjective = 0;
    int actualObjective = -1;
    bool allObjectivesClear = false;
    std::vector<engine::Ref<PrObjective>> Objectives;
    engine::Ref<engine::GameObject> objectivesHUD;
    engine::Ref<engine::GameObject> objectiveCompleteHUD;
    engine::Ref<engine::GameObject> actualObjectivesHUD;
    engine::Ref<engine::GameObject> actualObjectivesTimerHUD;
    engine::Ref<engine::GameObject> actualTimerHUD;
    engine::Ref<engine::GameObject> actualObjectiveCompleteHUD;
    std::string OriginalObjectiveCompleteText;
    engine::Ref<engine::GameObject> missionTitle;
    engine::Ref<engine::GameObject> missionDescription;

    void start() override;
    void InitializeManager();
    void update() override;
    void NextObjective();
    void ActivateHUD(bool active);
    void ActivateTimer(bool active);
    void ObjectiveComplete(const std::string& Obj, bool isComplete);
    void ActivateObjectiveCompleteHUD(bool active);
    void InitNextObjective();

    // The objective now open, or null.
    PrObjective* current() const;
    // The timer label's text, when the HUD has one.
    void showTimer(const std::string& text);

    static void reflect(engine::TypeBuilder<PrObjectivesManager>& t);

private:
    static void setText(engine::GameObject* label, const std::string& text);
    void hideBanner();
};

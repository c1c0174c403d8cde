/*
 * Steps through the Objectives list with one index, actualObjective. InitializeManager starts the
 * delay, update counts it down and calls NextObjective, and the open objective reports back
 * through ObjectiveComplete, which either sends a game over or lets InitNextObjective restart the
 * delay. ObjectiveManagerActive is set when an objective opens and stays set after a game over or
 * the last objective, which keeps update from opening more.
 */
#include "game/levels/objectives_manager.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/data/messages.h"

void PrObjectivesManager::start() {
    if (objectivesHUD && !actualObjectivesHUD) {
        engine::GameObject& hud =
            world().instantiate(*objectivesHUD, engine::Vector3::zero(), engine::Quaternion::identity(), &transform());
        hud.setName("ObjectivesHUD");
        hud.setActive(false);
        actualObjectivesHUD = &hud;
        if (engine::Transform* background = hud.transform().find("WeaponBackground")) {
            if (engine::Transform* t = background->find("MissionTitle")) missionTitle = &t->gameObject();
            if (engine::Transform* t = background->find("MissionDescription")) missionDescription = &t->gameObject();
        }
        if (engine::Transform* box = hud.transform().find("TimerBlackBox")) {
            actualObjectivesTimerHUD = &box->gameObject();
            box->gameObject().setActive(false);
            if (engine::Transform* t = box->find("Timer")) actualTimerHUD = &t->gameObject();
        }
    }
    if (objectiveCompleteHUD) {
        engine::GameObject& banner = world().instantiate(*objectiveCompleteHUD, engine::Vector3::zero(),
                                                         engine::Quaternion::identity(), &transform());
        banner.setName("ObjectivesCompleteHUD");
        // Saved before an objective overwrites the label, as the fallback for objectives with no
        // text of their own.
        if (auto* text = banner.getComponentInChildren<engine::Text>(true)) OriginalObjectiveCompleteText = text->text;
        banner.setActive(false);
        actualObjectiveCompleteHUD = &banner;
    }
    // NextObjective adds one before it reads the list, so a startingObjective of 0 is stored as
    // -1, and current() gives null until the first one opens.
    actualObjective = startingObjective - 1;
    for (const auto& objective : Objectives) {
        if (objective) objective->gameObject().setActive(false);
    }
}

void PrObjectivesManager::InitializeManager() {
    ObjectiveManagerActive = false;
    delayTimerActive = true;
    actualTimer = delayTimer;
    log().info("Reset timer");
}

// The frame that takes the delay to zero or below just counts; the next one opens the objective.
// With the default fields the timer is already 0, so an update that runs before InitializeManager
// opens one without a delay.
void PrObjectivesManager::update() {
    if (delayTimerActive && actualTimer > 0) {
        actualTimer -= deltaTime();
    } else if (!ObjectiveManagerActive && actualTimer <= 0) {
        delayTimerActive = false;
        NextObjective();
    }
    if (complMissionHUDVisible) {
        complMissionHUDTimer -= deltaTime();
        if (complMissionHUDTimer <= 0) hideBanner();
    }
}

void PrObjectivesManager::NextObjective() {
    hideBanner();
    // Set before ActivateObjective, because an objective that completes as it opens clears this
    // flag through InitializeManager; setting it afterwards would undo that and stop the sequence.
    ObjectiveManagerActive = true;
    ++actualObjective;
    PrObjective* objective = current();
    if (!objective) return;
    objective->gameObject().setActive(true);
    objective->ActivateObjective();
    // An objective done as it opened has already taken its HUD down.
    if (objective->objectiveActive && actualObjectivesHUD && missionTitle && missionDescription) ActivateHUD(true);
}

void PrObjectivesManager::ActivateHUD(bool active) {
    if (PrObjective* objective = current()) {
        setText(missionTitle.get(), objective->missionTitle);
        setText(missionDescription.get(), objective->missionDescription);
        // NextObjective gets here after activation, by which time a hold objective with a zone has
        // turned useTimeLimit on, so its timer shows too.
        ActivateTimer(active && objective->useTimeLimit);
    } else {
        ActivateTimer(false);
    }
    if (actualObjectivesHUD) actualObjectivesHUD->setActive(active);
}

void PrObjectivesManager::ActivateTimer(bool active) {
    if (actualObjectivesTimerHUD) actualObjectivesTimerHUD->setActive(active);
}

// Ends the objective at the current index; Obj is used just for the log. An important one that
// failed sends the game over and goes no further. An unimportant one that failed moves on to the
// next without a banner.
void PrObjectivesManager::ObjectiveComplete(const std::string& Obj, bool isComplete) {
    ActivateHUD(false);
    PrObjective* objective = current();
    if (objective) objective->gameObject().setActive(false);
    sendMessageUpwards(kUpdateLastPlayerPosObjective, 0);
    if (!isComplete && objective && objective->isImportant) {
        log().info("Objective failed " + Obj);
        sendMessageUpwards(kGameOver);
        return;
    }
    log().info("Objective Complete " + Obj);
    ActivateObjectiveCompleteHUD(isComplete);
    InitNextObjective();
}

// With the defaults the banner stays for 2 seconds and the next objective opens after 3, so it
// times out by itself; one set to last longer than the delay is cut short by hideBanner in
// NextObjective.
void PrObjectivesManager::ActivateObjectiveCompleteHUD(bool active) {
    if (active) {
        complMissionHUDVisible = true;
        complMissionHUDTimer = timeToShowCompleteMissionHUD;
    }
    PrObjective* objective = current();
    if (!actualObjectiveCompleteHUD || !objective) return;
    actualObjectiveCompleteHUD->setActive(active);
    const std::string& text =
        objective->missionCompleteText.empty() ? OriginalObjectiveCompleteText : objective->missionCompleteText;
    if (auto* label = actualObjectiveCompleteHUD->getComponentInChildren<engine::Text>(true)) label->text = text;
}

void PrObjectivesManager::InitNextObjective() {
    // With three objectives, index 1 gives 2 < 3 and restarts the delay; index 2 gives 3 < 3,
    // which is false, and marks the level's objectives clear.
    if (actualObjective + 1 < static_cast<int>(Objectives.size())) {
        InitializeManager();
    } else {
        log().info("All Objectives Compeleted");
        allObjectivesClear = true;
    }
}

PrObjective* PrObjectivesManager::current() const {
    // The negative test matters because the index is cast to an unsigned type below, where -1
    // would become a huge position. A null entry in the list also comes back as null.
    if (actualObjective < 0 || actualObjective >= static_cast<int>(Objectives.size())) return nullptr;
    return Objectives[static_cast<std::size_t>(actualObjective)].get();
}

void PrObjectivesManager::showTimer(const std::string& text) { setText(actualTimerHUD.get(), text); }

// Labels are optional: a null one, or one without a Text component, is skipped.
void PrObjectivesManager::setText(engine::GameObject* label, const std::string& text) {
    if (!label) return;
    if (auto* t = label->getComponent<engine::Text>()) t->text = text;
}

void PrObjectivesManager::hideBanner() {
    complMissionHUDVisible = false;
    complMissionHUDTimer = 0;
    if (actualObjectiveCompleteHUD) actualObjectiveCompleteHUD->setActive(false);
}

// The objects that start creates are registered beside the settings, so reflection sees both kinds
// of field.
void PrObjectivesManager::reflect(engine::TypeBuilder<PrObjectivesManager>& t) {
    t.field("ObjectiveManagerActive", &PrObjectivesManager::ObjectiveManagerActive);
    t.field("delayTimer", &PrObjectivesManager::delayTimer);
    t.field("actualTimer", &PrObjectivesManager::actualTimer);
    t.field("delayTimerActive", &PrObjectivesManager::delayTimerActive);
    t.field("timeToShowCompleteMissionHUD", &PrObjectivesManager::timeToShowCompleteMissionHUD);
    t.field("complMissionHUDTimer", &PrObjectivesManager::complMissionHUDTimer);
    t.field("complMissionHUDVisible", &PrObjectivesManager::complMissionHUDVisible);
    t.field("startingObjective", &PrObjectivesManager::startingObjective);
    t.field("actualObjective", &PrObjectivesManager::actualObjective);
    t.field("allObjectivesClear", &PrObjectivesManager::allObjectivesClear);
    t.field("Objectives", &PrObjectivesManager::Objectives);
    t.field("objectivesHUD", &PrObjectivesManager::objectivesHUD);
    t.field("objectiveCompleteHUD", &PrObjectivesManager::objectiveCompleteHUD);
    t.field("actualObjectivesHUD", &PrObjectivesManager::actualObjectivesHUD);
    t.field("actualObjectivesTimerHUD", &PrObjectivesManager::actualObjectivesTimerHUD);
    t.field("actualTimerHUD", &PrObjectivesManager::actualTimerHUD);
    t.field("actualObjectiveCompleteHUD", &PrObjectivesManager::actualObjectiveCompleteHUD);
    t.field("OriginalObjectiveCompleteText", &PrObjectivesManager::OriginalObjectiveCompleteText);
    t.field("missionTitle", &PrObjectivesManager::missionTitle);
    t.field("missionDescription", &PrObjectivesManager::missionDescription);
    t.operation("InitializeManager", &PrObjectivesManager::InitializeManager);
    t.operation("NextObjective", &PrObjectivesManager::NextObjective);
    t.operation("InitNextObjective", &PrObjectivesManager::InitNextObjective);
    t.operation("ActivateHUD", &PrObjectivesManager::ActivateHUD);
    t.operation("ActivateTimer", &PrObjectivesManager::ActivateTimer);
    t.operation("ActivateObjectiveCompleteHUD", &PrObjectivesManager::ActivateObjectiveCompleteHUD);
}

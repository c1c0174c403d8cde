// The match rules and survival steps that the game setup's own flow calls: lives and game over,
// frags and wins, the end zone and level changes, and the survival waves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout.h"
#include "game/data/split_screen.h"
#include "game/data/player_info.h"
#include "game/data/utils.h"
#include "game/enemies/enemy_ai.h"
#include "game/fx/pause_menu.h"
#include "game/levels/game_setup.h"
#include "game/levels/hud_label.h"

namespace {

// ResetLives puts this number in place of a negative lives setting, so the per-player counts stay
// ordinary positive numbers.
constexpr int kUnlimitedLives = 99999;
constexpr const char* kMenuScene = "my001";

// Pads to at least two characters: 7 gives "07", 12 stays "12", and a negative count keeps its
// sign, so -3 gives "-3".
std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Takes the player's number counted from 1, not the slot: number 2 with "07" gives "P2 07".
std::string playerLabel(int playerNumber, const std::string& frags) {
    return "P" + std::to_string(playerNumber) + " " + frags;
}

// Null for a missing label as well as for one without a parent, so callers need a single test.
engine::GameObject* parentObject(engine::GameObject* label) {
    engine::Transform* parent = label ? label->transform().parent() : nullptr;
    return parent ? &parent->gameObject() : nullptr;
}

bool validSlot(int slot) { return slot >= 0 && slot < PrGameSetup::kSlots; }

engine::RectTransform* rectOf(engine::GameObject* g) { return g ? g->getComponent<engine::RectTransform>() : nullptr; }

// Gap between the top edge of a player's part of the split screen and the frag label hanging below
// it.
constexpr float kFragLabelInset = 14;

}  // namespace

// Takes the player's number counted from 1 and turns it into a slot for UpdateLastPlayerPos. The
// place of death is recorded before any game over is worked out.
void PrGameSetup::PlayerDied(int playerNumber) {
    if (mode == GameMode::Coop || mode == GameMode::DeathMatch || mode == GameMode::TeamDeathMatch ||
        mode == GameMode::Survival) {
        // The list of players to follow is rebuilt first, because the shared camera is handed that
        // list on the next line. In split screen the shared camera is left alone.
        SetPlayersForCamera();
        if (!useSplitScreen && actualCameraScript) actualCameraScript->MultiplayerCam(playersForCamera, actualPlayerCount);
    }
    UpdateLastPlayerPos(playerNumber - 1);
    // This reads the configured number, not the remaining count. A negative setting, which
    // ResetLives turns into unlimited lives, therefore does not end the game here, and neither
    // does zero.
    if ((mode == GameMode::SinglePlayer || mode == GameMode::Coop) && useLives && playerSettings->livesPerPlayer > 0) {
        GameOver();
    }
    // With nobody left standing the waves would run on unseen: the survival game is lost.
    if (mode == GameMode::Survival && stage == GameStage::inGame && !gameOverShown()) {
        bool anyoneAlive = false;
        for (int slot = 0; slot < kSlots; ++slot) anyoneAlive = anyoneAlive || (inGame(slot) && !isDead(slot));
        if (!anyoneAlive) {
            // GameOver leaves the match stage at inGame, so it is this survival stage that makes
            // UpdateSurvivalGame return from now on and stops further waves.
            SetSurvivalStage(SurvivalStage::EndedMatch);
            GameOver();
        }
    }
}

// The meaning of the argument depends on the mode. In a team match it is team 1 or 2, stored at
// index 0 or 1. In a death match it is the slot that gains a frag, or the complement of the slot
// that loses one. Once a win has moved the stage on, later frags are ignored, so the result on
// screen stands.
void PrGameSetup::NewFrag(int team) {
    if (stage != GameStage::inGame) return;
    if (mode == GameMode::TeamDeathMatch) {
        // Only the two teams score; a team-mate kill (a complement) or a neutral killer credits nobody.
        if (team < 1 || team > 2) return;
        const int t = team - 1;
        ++teamFrags.at(t);
        log().info("Frag By " + std::to_string(t));
        UpdateFragHUD();
        if (teamFrags[t] >= fragsToWin) SetTeamWin(t);
    } else if (mode == GameMode::DeathMatch) {
        // A complement is undone here: -1 means slot 0 and -3 means slot 2. Plain negation could
        // not tell slot 0's loss from its gain.
        const int k = team >= 0 ? team : ~team;
        if (!validSlot(k)) return;
        if (team >= 0) {
            ++playersFrags.at(k);
        } else {
            --playersFrags.at(k);
            log().info("EnemyTeam Game" + std::to_string(k));
        }
        // The HUD is refreshed before the win is tested, so the deciding frag is on show when the
        // winner's text appears.
        UpdateFragHUD();
        if (playersFrags[k] >= fragsToWin) SetPlayerWin(k);
    }
}

// Marks one player as arrived and completes the level once enough have. Each slot has a flag
// instead of a shared counter, so a player who enters twice counts once: with two players, slot 0
// entering twice gives 1, and only slot 1's arrival gives 2.
void PrGameSetup::PlayerReachedEndZone(int playerNumber) {
    if (stage == GameStage::levelComplete) return;
    const int slot = playerNumber - 1;
    if (!validSlot(slot)) return;
    // While an active objectives manager still has open objectives the arrival leaves no mark, so
    // it has to be reported again after they are clear.
    if (objectivesManager && objectivesManager->isActiveAndEnabled() && !objectivesManager->allObjectivesClear) return;
    if (actualPlayerPrefabs.at(slot)) {
        log().info("player is here " + std::to_string(playerNumber));
        playerReachedEndZone.at(slot) = true;
    }
    int reached = 0;
    for (int s = 0; s < kSlots; ++s) reached += playerReachedEndZone.at(s) ? 1 : 0;
    if (reached >= actualPlayerCount) SetLevelComplete();
}

// Unlike PlayerDied, this takes the slot itself. Whichever slot is passed, its position goes into
// the one record kept for player 1.
void PrGameSetup::UpdateLastPlayerPosObjective(int thePlayer) {
    if (!PrPlayerInfo::player1 || !validSlot(thePlayer) || !playersControllers.at(thePlayer)) return;
    PrPlayerInfo::player1->lastPlayerPosition = playersControllers[thePlayer]->transform().position();
}

// Shows the game-over page, halts the enemies and the players, and fills the carried-over record.
// The page is created once and kept in actualGameOverUI; a later game over only switches it on
// again.
void PrGameSetup::GameOver() {
    if (actualGameOverUI) {
        actualGameOverUI->setActive(true);
    } else if (GameOverUI) {
        actualGameOverUI = &world().instantiate(*GameOverUI, engine::Vector3::zero(), engine::Quaternion::identity());
    }
    log().info("You Lose");
    CallEnemiesToStop();
    for (int slot = 0; slot < kSlots; ++slot) {
        PrTopDownCharController* controller = playersControllers.at(slot).get();
        if (!controller) continue;
        if (PrPlayerInfo* info = PrPlayerInfo::player1.get()) {
            info->loadPrevSettings = true;
            if (objectivesManager) info->lastObjectiveActive = objectivesManager->actualObjective;
            // The record gets slot 0's count less one, so 3 becomes 2. livesPerPlayer itself is
            // not changed, so further passes of this loop store the same value instead of counting
            // down again.
            if (useLives) info->lives = livesPerPlayer.at(0) - 1;
        }
        controller->StopMoving("GameOver");
    }
}

// Gives each slot its spawn point as the first "last position", so there is a usable place before
// anyone has died. It needs a spawn point for all kSlots slots, even with fewer players, because
// at() throws on a shorter list.
void PrGameSetup::ResetLives() {
    for (int slot = 0; slot < kSlots; ++slot) playersDeathPos.at(slot) = playersSpawnPos.at(slot)->position();
    useLives = playerSettings->useLives;
    // A setting of -1 becomes 99999, while 0 and above are taken as they are.
    const int lives = playerSettings->livesPerPlayer < 0 ? kUnlimitedLives : playerSettings->livesPerPlayer;
    livesPerPlayer.assign(kSlots, lives);
}

// A character blown apart has no controller left; its last recorded place stands.
void PrGameSetup::UpdateLastPlayerPos(int thePlayer) {
    if (!validSlot(thePlayer) || !playersControllers.at(thePlayer)) return;
    playersDeathPos.at(thePlayer) = playersControllers[thePlayer]->transform().position();
}

// Reloads the active scene whole; the player count passed in has no effect.
void PrGameSetup::RestartLvlFromLastObjective(int) { world().loadScene(world().activeScene().buildIndex()); }

// Takes a slot and prints the player's number, so slot 0 reads "Player 1 Wins". Moving the stage
// to EndedMatch is what makes NewFrag ignore later kills.
void PrGameSetup::SetPlayerWin(int playerToWin) {
    stage = GameStage::EndedMatch;
    engine::GameObject& text = *playerWinsText;
    text.setActive(true);
    if (engine::Text* label = labelText(&text)) {
        // A colour list shorter than the slot leaves the label's own colour; the text is written
        // either way.
        if (static_cast<std::size_t>(playerToWin) < playerSettings->playerColor.size()) {
            label->color = playerSettings->playerColor[playerToWin];
        }
        label->text = "Player " + std::to_string(playerToWin + 1) + " Wins";
    }
}

// Takes the index into teamFrags, not the team number NewFrag receives: 0 is red, and other values
// read as blue.
void PrGameSetup::SetTeamWin(int teamToWin) {
    log().info("Wining Team " + std::to_string(teamToWin));
    stage = GameStage::EndedMatch;
    engine::GameObject& text = *playerWinsText;
    text.setActive(true);
    if (engine::Text* label = labelText(&text)) {
        if (static_cast<std::size_t>(teamToWin) < playerSettings->teamColor.size()) {
            label->color = playerSettings->teamColor[teamToWin];
        }
        label->text = teamToWin == 0 ? "RED TEAM WINS" : "BLUE TEAM WINS";
    }
}

// Clears the counts themselves along with their labels. Slots not in the game are skipped and keep
// both count and text.
void PrGameSetup::ResetFragHUD() {
    for (std::size_t i = 0; i < fragCounter.size() && i < static_cast<std::size_t>(kSlots); ++i) {
        if (!playersSettings->playersInGame.at(i)) continue;
        playersFrags.at(i) = 0;
        setLabel(fragCounter[i].get(), playerLabel(static_cast<int>(i) + 1, std::to_string(playersFrags[i])));
    }
    if (mode == GameMode::TeamDeathMatch) {
        for (std::size_t i = 0; i < teamfragCounter.size() && i < teamFrags.size(); ++i) {
            teamFrags[i] = 0;
            setLabel(teamfragCounter[i].get(), std::to_string(teamFrags[i]));
        }
    }
}

// Rewrites the labels from the counts and changes no count, so it can be called at any time.
void PrGameSetup::UpdateFragHUD() {
    if (mode == GameMode::TeamDeathMatch) {
        for (std::size_t i = 0; i < teamfragCounter.size() && i < teamFrags.size(); ++i) {
            setLabel(teamfragCounter[i].get(), twoDigits(teamFrags[i]));
        }
    } else if (mode == GameMode::DeathMatch) {
        int n = 1;
        for (const auto& label : fragCounter) {
            // The number moves on only when a label is written. With two players the first two
            // labels are filled, then n stays at 3 and the remaining labels keep their text.
            if (actualPlayerCount >= n && n <= kSlots) {
                setLabel(label.get(), playerLabel(n, twoDigits(playersFrags.at(n - 1))));
                ++n;
            }
        }
    }
}

// Shows the panel that fits the mode and hides the other; a panel is found as the parent of its
// first label. In other modes both panels stay as they are, and only the layout step runs.
void PrGameSetup::OrganizeFragHUD() {
    engine::GameObject* playersPanel = fragCounter.empty() ? nullptr : parentObject(fragCounter[0].get());
    engine::GameObject* teamsPanel = teamfragCounter.empty() ? nullptr : parentObject(teamfragCounter[0].get());
    if (mode == GameMode::TeamDeathMatch) {
        if (playersPanel) playersPanel->setActive(false);
        if (teamsPanel) teamsPanel->setActive(true);
    } else if (mode == GameMode::DeathMatch) {
        if (playersPanel) playersPanel->setActive(true);
        if (teamsPanel) teamsPanel->setActive(false);
        for (std::size_t i = 0; i < fragCounter.size() && i < static_cast<std::size_t>(kSlots); ++i) {
            engine::Text* label = labelText(fragCounter[i].get());
            if (!label) continue;
            // A lone player has nobody to compare with, so the label is emptied; the label object
            // stays active.
            if (actualPlayerCount == 1) {
                log().info("Un Solo player");
                label->text.clear();
            } else if (playersSettings->playersInGame.at(i)) {
                if (i < playerSettings->playerColor.size()) label->color = playerSettings->playerColor[i];
                label->text = playerLabel(static_cast<int>(i) + 1, std::to_string(playersFrags.at(i)) + "0");
            } else {
                label->text.clear();
            }
        }
    }
    layOutFragLabels();
}

// In split screen each frag label sits at the top centre of its player's part, clear of the HUD at the
// upper left and of the pause button in the screen's upper right corner (a team's label at its first
// player's part); a shared screen keeps the content's row, shrunk with the players' HUD row.
void PrGameSetup::layOutFragLabels() {
    const auto placeOf = [](const engine::RectTransform& r) {
        return FragPlace{r.anchorMin, r.anchorMax, r.pivot, r.sizeDelta, r.transform().localPosition(), r.transform().localScale()};
    };
    const auto put = [](engine::RectTransform& r, const FragPlace& p) {
        r.anchorMin = p.anchorMin;
        r.anchorMax = p.anchorMax;
        r.pivot = p.pivot;
        r.sizeDelta = p.sizeDelta;
        r.transform().setLocalPosition(p.position);
        r.transform().setLocalScale(p.scale);
    };
    std::vector<std::pair<engine::GameObject*, int>> labels;  // with the slot whose part holds it
    for (std::size_t i = 0; i < fragCounter.size() && i < static_cast<std::size_t>(kSlots); ++i) {
        labels.emplace_back(fragCounter[i].get(), static_cast<int>(i));
    }
    for (std::size_t t = 0; t < teamfragCounter.size() && t < 2; ++t) {
        labels.emplace_back(teamfragCounter[t].get(), firstSlotOfTeam(static_cast<int>(t) + 1));
    }
    std::vector<engine::GameObject*> panels;
    for (const auto& [label, slot] : labels) {
        engine::GameObject* panel = parentObject(label);
        // Labels usually share a parent, so each panel is listed once.
        if (panel && std::find(panels.begin(), panels.end(), panel) == panels.end()) panels.push_back(panel);
    }
    // Places are recorded on the first call only, before anything is moved. Recording them again
    // later would take a split-screen or shrunken layout for the content's own.
    if (sharedFragPlaces_.empty()) {
        for (const auto& [label, slot] : labels) {
            if (engine::RectTransform* r = rectOf(label)) sharedFragPlaces_.emplace_back(r, placeOf(*r));
        }
        for (engine::GameObject* panel : panels) {
            if (engine::RectTransform* r = rectOf(panel)) sharedFragPlaces_.emplace_back(r, placeOf(*r));
        }
    }
    // Each layout starts again from the recorded places. Without this, followHUDRow would multiply
    // its scale onto the previous result: two calls at 0.5 would leave the row at 0.25.
    for (const auto& [rect, place] : sharedFragPlaces_) {
        if (rect) put(*rect, place);
    }
    if (!useSplitScreen) {
        if (!fragCounter.empty()) followHUDRow(rectOf(parentObject(fragCounter[0].get())));
        return;
    }
    for (engine::GameObject* panel : panels) {
        if (engine::RectTransform* r = rectOf(panel)) {
            // The panel is stretched over its whole parent with no extra size, so the fractions of
            // a screen part can serve directly as anchors for the labels inside it.
            put(*r, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, engine::Vector3::zero(), engine::Vector3::one()});
        }
    }
    for (const auto& [label, slot] : labels) {
        engine::RectTransform* r = rectOf(label);
        engine::Rect part;
        if (!r || !splitScreenPart(actualPlayerCount, slot, part)) continue;
        // The y axis points up, so the top edge is y plus height. A part at x 0.5, y 0 that is 0.5
        // wide and 0.5 high gives the anchor (0.75, 0.5).
        const engine::Vector2 topCentre{part.x + part.width / 2, part.y + part.height};
        // With the pivot at the label's own top centre, the negative offset hangs it below the
        // edge. Size and scale remain the restored ones.
        put(*r, {topCentre, topCentre, {0.5f, 1}, r->sizeDelta, {0, -kFragLabelInset, 0}, r->transform().localScale()});
    }
}

// The players' frag labels stand under their HUD columns: a row of HUDs shrunk about the screen's
// upper left corner takes them along.
void PrGameSetup::followHUDRow(engine::RectTransform* labels) const {
    // The first inventory present supplies the scale for the row. With none the scale counts as 1,
    // and the labels stay where the content put them.
    const auto first = std::find_if(playersInventorys.begin(), playersInventorys.end(), [](const auto& i) { return bool(i); });
    const float scale = first == playersInventorys.end() ? 1 : (*first)->sharedHUDRowScale();
    const engine::Canvas* canvas = labels ? labels->canvas() : nullptr;
    if (!canvas || scale >= 1) return;
    const engine::Rect r = labels->canvasRect();
    const float top = canvas->canvasRect().height;
    const engine::Vector2 pivot{r.x + labels->pivot.x * r.width, r.y + labels->pivot.y * r.height};
    // Shrinks the distance to the upper left corner. On a canvas 1000 high at scale 0.5, a pivot
    // at (400, 900) moves to (200, 950): x is halved, and the 100 units below the top become 50.
    const engine::Vector2 moved{pivot.x * scale, top - (top - pivot.y) * scale};
    labels->setAnchoredPosition(labels->anchoredPosition() + (moved - pivot));
    labels->transform().setLocalScale(labels->transform().localScale() * scale);
}

// The stage set here makes PlayerReachedEndZone return at once, so players still walking into the
// zone do not bring up a second page.
void PrGameSetup::SetLevelComplete() {
    if (LevelCompleteUI) world().instantiate(*LevelCompleteUI, engine::Vector3::zero(), engine::Quaternion::identity());
    CallEnemiesToStop();
    stage = GameStage::levelComplete;
}

// Stops the enemies already in the world and switches off the spawners, so that they add no new
// ones on their own.
void PrGameSetup::CallEnemiesToStop() {
    for (PrEnemyAI* enemy : world().findObjectsOfType<PrEnemyAI>()) enemy->StopAllActivities();
    for (PrEnemySpawner* spawner : world().findObjectsOfType<PrEnemySpawner>()) spawner->SpawnerEnabled = false;
}

void PrGameSetup::LevelDone() {
    log().info("Level Complete - Loading Next Level");
    // The carried-over record exists only for a player alone; two players joined for the mission have none.
    if (mode == GameMode::SinglePlayer && PrPlayerInfo::player1) {
        // Saving comes before LoadNextLevel, while this level's controllers still exist.
        for (const auto& controller : playersControllers) {
            if (controller) controller->SavePlayerInfo();
        }
    }
    LoadNextLevel();
}

// Picks the level list by mode and loads the entry after the current one, or falls back to the
// menu. With three listed levels and actualLevel at 2, next is 3, which is past the end. A team
// match has no list and so goes to the menu too.
void PrGameSetup::LoadNextLevel() {
    levelSettings->actualLevel = actualLevel + 1;
    const std::vector<std::string>* levels = nullptr;
    switch (mode) {
        case GameMode::SinglePlayer: levels = &levelSettings->availableSinglePlayerLevels; break;
        case GameMode::Coop: levels = &levelSettings->availableCoopLevels; break;
        case GameMode::DeathMatch: levels = &levelSettings->availableMultiplayerLevels; break;
        case GameMode::TowerDefense: levels = &levelSettings->availableTowerDefenseLevels; break;
        case GameMode::Survival: levels = &levelSettings->availableSurvivalLevels; break;
        case GameMode::TeamDeathMatch: break;
    }
    const int next = levelSettings->actualLevel;
    const bool listed = levels && next >= 0 && next < static_cast<int>(levels->size());
    if (listed && PrLevelSettings::loadListedLevel(world(), (*levels)[next])) return;
    // Past the mode's last level, or at a next level the build lacks, the players would stay on a
    // finished level for good.
    if (!listed) log().info("The last level is done - back to the menu");
    leaveLevelFor(world(), menuScene());
}

std::string PrGameSetup::menuScene() const {
    // An end page deactivates the pause page while it shows, so the search has to take in inactive
    // objects as well.
    if (const MyPauseMenu* pause = world().findObjectOfType<MyPauseMenu>(true)) return pause->returnScene;
    return kMenuScene;
}

// A wave record that would read outside its lists is a content error, reported once at the start.
void PrGameSetup::StartSurvivalMode() {
    if (!survivalSetup || enemySpawners.empty()) return;
    survivalStage = SurvivalStage::Start;
    const std::string error = survivalSetupError();
    if (!error.empty()) {
        log().error("Survival waves: " + error);
        // This stage makes UpdateSurvivalGame return before it reads the wave record, so a bad one
        // is reported once and then left alone.
        survivalStage = SurvivalStage::EndedMatch;
        return;
    }
    for (const auto& spawner : enemySpawners) {
        // Placed under this object, what the spawners send upwards reaches the game setup.
        spawner->transform().setParent(&transform(), true);
        spawner->SearchPlayerAfterSpawn = true;
        // The spawners must not run on their own clock: SurvivalSpawnEnemy asks one of them
        // directly each time an enemy is due.
        spawner->SpawnerEnabled = false;
        spawner->SpawnStartDelay = 0;
    }
}

void PrGameSetup::UpdateSurvivalGame() {
    // An ended survival game (lost, or a bad wave record) keeps its last time and wave on the HUD.
    if (stage != GameStage::inGame || survivalStage == SurvivalStage::EndedMatch) return;
    const PrSurvivalWavesSetup& setup = *survivalSetup;
    survivalTimer += deltaTime();
    if (survivalStage == SurvivalStage::Start) {
        setLabel(HUDSurvivalActualWave.get(), "");
        // This moves the stage on to InWave, so the timer label and the wave branch below already
        // take effect in the same frame.
        if (survivalTimer >= setup.initialTimer) SetSurvivalWave();
    }
    // Nothing shows during the quiet start; from the first wave on, the whole elapsed time.
    setLabel(HUDSurvivalTimer.get(),
             survivalStage == SurvivalStage::Start ? std::string() : PrUtils::floatToTimerString(survivalTimer));
    if (survivalStage == SurvivalStage::InWave) {
        setLabel(HUDSurvivalActualWave.get(), "Wave " + std::to_string(actualWaveHUD));
        actualWaveTimer += deltaTime();
        waveSpawnTimer += deltaTime();
        // Both conditions must hold. Once the wave's full number is out nothing more spawns, and
        // the wave lasts until EnemyDead has counted as many deaths.
        if (waveEnemiesSpawned < currentWave().enemiesCount && waveSpawnTimer >= timeBetweenSpawn) SurvivalSpawnEnemy();
    } else if (survivalStage == SurvivalStage::WaitingWave) {
        setLabel(HUDSurvivalActualWave.get(), "");
        interWavesTimer += deltaTime();
        if (interWavesTimer >= setup.timeBetweenWaves) SetSurvivalWave();
    }
}

// Starts the next wave and clears its counters. The displayed number is kept apart from the index
// because the last waves can repeat: the index may go back while the number on the HUD keeps
// rising.
void PrGameSetup::SetSurvivalWave() {
    survivalStage = SurvivalStage::InWave;
    actualWave = survivalSetup->nextWaveIndex(actualWave);
    ++actualWaveHUD;
    actualWaveTimer = 0;
    waveEnemiesSpawned = 0;
    waveEnemiesDeath = 0;
    // Read only after actualWave has changed, so it belongs to the new wave. One pause is drawn
    // for the whole wave: an interval of 1 to 3 may give 2.2 seconds between all its spawns.
    const engine::Vector2 interval = currentWave().timeBetweenSpawn;
    timeBetweenSpawn = world().random().range(interval.x, interval.y);
}

void PrGameSetup::SurvivalSpawnEnemy() {
    waveSpawnTimer = 0;
    const PrSurvivalWave& wave = currentWave();
    if (enemySpawners.empty() || wave.Enemies.empty()) return;
    // Spawner and enemy are drawn independently, so any template of the wave can come out of any
    // spawner.
    PrEnemySpawner& spawner = *enemySpawners.at(world().random().index(static_cast<int>(enemySpawners.size())));
    engine::GameObject* enemy = wave.Enemies.at(world().random().index(static_cast<int>(wave.Enemies.size()))).get();
    spawner.SurvivalSpawnEnemy(enemy);
    ++waveEnemiesSpawned;
    ++totalEnemiesSpawned;
}

void PrGameSetup::InterWaveSetup() {
    survivalStage = SurvivalStage::WaitingWave;
    interWavesTimer = 0;
}

void PrGameSetup::SetSurvivalStage(SurvivalStage sStage) { survivalStage = sStage; }

void PrGameSetup::EnemyDead() {
    // Before the first wave the index is -1 and currentWave() would throw, so deaths up to then
    // are not counted.
    if (mode != GameMode::Survival || actualWave < 0) return;
    ++waveEnemiesDeath;
    // Testing for equality starts the break once: in a wave of 5 the fifth death does it, and a
    // sixth would not reset the break's timer.
    if (waveEnemiesDeath == currentWave().enemiesCount) InterWaveSetup();
}

// Valid only after SetSurvivalWave has chosen a wave; an index of -1 turns into a huge unsigned
// value, and at() throws.
const PrSurvivalWave& PrGameSetup::currentWave() const {
    return *survivalSetup->waves.at(static_cast<std::size_t>(actualWave));
}

// Returns the first problem found, with waves numbered from 0. The caller must have checked that
// survivalSetup is set. The empty list is ruled out first, because the range from 1 to the wave
// count would otherwise hold no value.
std::string PrGameSetup::survivalSetupError() const {
    const PrSurvivalWavesSetup& setup = *survivalSetup;
    const int waves = static_cast<int>(setup.waves.size());
    if (waves == 0) return "no waves";
    if (setup.repeatLastWaves < 1 || setup.repeatLastWaves > waves) {
        return "repeatLastWaves " + std::to_string(setup.repeatLastWaves) + " is not between 1 and " +
               std::to_string(waves);
    }
    for (int i = 0; i < waves; ++i) {
        if (!setup.waves[i]) return "wave " + std::to_string(i) + " is missing";
        if (setup.waves[i]->Enemies.empty()) return "wave " + std::to_string(i) + " has no enemy templates";
    }
    for (const auto& spawner : enemySpawners) {
        if (!spawner) return "a spawner is missing";
    }
    return {};
}

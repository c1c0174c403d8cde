/*
 * Runs the economy and the course of a tower-defence level. update waits out the opening delay,
 * then raises the enemy level by a time table. Income from producers enters through CreateCoinOil,
 * and gold and oil change through UpdateCoin and UpdateOil, which keep balance and label together;
 * UseCoin and UseOil check the balance before spending. EnemyDead and PlayerDied both lead to
 * endLevel, which stops time and pays the reward, and the result buttons restore time and load the
 * menu. curmodetype, read in start, decides whether gold is counted at all.
 */
#include "game/economy/data_mgr.h"

#include <optional>

#include "game/app/advertising.h"
#include "game/app/channel_sdk.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"
#include "game/app/saved_data.h"
#include "game/data/messages.h"
#include "game/economy/door_manager.h"
#include "game/economy/tables.h"
#include "game/enemies/enemy_ai.h"
#include "game/levels/game_setup.h"

using Zorvin::PlatformMessage;
namespace Advertising = Zorvin::Advertising;
namespace SavedData = Zorvin::SavedData;

namespace {

constexpr const char* kMenuScene = "my001";

}  // namespace

void MyDataMgr::reflect(engine::TypeBuilder<MyDataMgr>& t) {
    t.field("_coin", &MyDataMgr::_coin);
    t.field("_oil", &MyDataMgr::_oil);
    t.field("_bullitRoot", &MyDataMgr::_bullitRoot);
    t.field("_point1", &MyDataMgr::_point1);
    t.field("_point2", &MyDataMgr::_point2);
    t.field("_point3", &MyDataMgr::_point3);
    t.field("_point4", &MyDataMgr::_point4);
    t.field("_point5", &MyDataMgr::_point5);
    t.field("_point6", &MyDataMgr::_point6);
    t.field("levelColor", &MyDataMgr::levelColor);
    t.field("curTarget", &MyDataMgr::curTarget);
    t.field("enemySpawner", &MyDataMgr::enemySpawner);
    t.field("Pages", &MyDataMgr::Pages);
    t.field("initobj", &MyDataMgr::initobj);
    t.field("cointext", &MyDataMgr::cointext);
    t.field("oiltext", &MyDataMgr::oiltext);
    t.field("enemyBirthDelay", &MyDataMgr::enemyBirthDelay);
    t.field("enemyctrl", &MyDataMgr::enemyctrl);
    t.field("enemytimer", &MyDataMgr::enemytimer);
    t.field("enemylevel", &MyDataMgr::enemylevel);
    t.field("bullitroot", &MyDataMgr::bullitroot);
    t.field("changeBtn", &MyDataMgr::changeBtn);
    t.field("doormgr", &MyDataMgr::doormgr);
    t.field("fx", &MyDataMgr::fx);
    t.field("curbl", &MyDataMgr::curbl);
    t.field("ADBtns", &MyDataMgr::ADBtns);
    t.field("Resultobjs", &MyDataMgr::Resultobjs);
    t.field("numtext", &MyDataMgr::numtext);
    t.operation("CreateCoinOil", &MyDataMgr::CreateCoinOil);
    t.operation("CloseTextShow", &MyDataMgr::CloseTextShow);
    t.operation("ShowFxText", &MyDataMgr::ShowFxText);
    t.operation("BtnAD1", &MyDataMgr::BtnAD1);
    t.operation("BtnAD2", &MyDataMgr::BtnAD2);
    t.operation("BtnAD3", &MyDataMgr::BtnAD3);
    t.operation("OnClickBtnStop", &MyDataMgr::OnClickBtnStop);
    t.operation("OnClickBtnCounter", &MyDataMgr::OnClickBtnCounter);
    t.operation("OnMovePlaneClickUp", &MyDataMgr::OnMovePlaneClickUp);
    t.operation("OnBtnMoney1", &MyDataMgr::OnBtnMoney1);
    t.operation("OnBtnMoney2", &MyDataMgr::OnBtnMoney2);
    t.operation("OnBtnMoney3", &MyDataMgr::OnBtnMoney3);
    t.operation("OnButtonUPADclick", &MyDataMgr::OnButtonUPADclick);
    t.operation("UpBullitfunction", &MyDataMgr::UpBullitfunction);
    t.operation("CloseUpPage", &MyDataMgr::CloseUpPage);
    t.operation("CloseBuildPage", &MyDataMgr::CloseBuildPage);
    t.operation("EnemyDead", &MyDataMgr::EnemyDead);
    t.operation("PlayerDied", &MyDataMgr::PlayerDied);
    t.operation("ResultBtnClick", &MyDataMgr::ResultBtnClick);
    t.operation("ResultBtnClickAD", &MyDataMgr::ResultBtnClickAD);
}

void MyDataMgr::start() {
    // The main menu selects the tower-defence mode in a record of its own; the characters of this level
    // arm themselves by the game setup's record, so it is set here, before they start.
    if (auto* setup = getComponentInChildren<PrGameSetup>(true); setup && setup->playerSettings)
        setup->playerSettings->TypeSelected = PrPlayerSettings::GameMode::TowerDefense;
    _allpoint = {_point1, _point2, _point3, _point4, _point5, _point6};
    // Passes on the target set in the scene; later changes go through SetEnemyTarget, which
    // updates the same field.
    if (enemySpawner) enemySpawner->towerDefenseTarget = curTarget;
    showCoin();
    showOil();
    curmodetype = SavedData::playMode(SavedData::store(world()), log());
    if (curmodetype == SavedData::UnlimitedGold) {
        // The label was first written before the mode was known, so it is written again to show
        // the unlimited text.
        showCoin();
        hideButton(0);
        // Buttons 0 and 1 offer extra gold and doubled gold income, which mean nothing when gold
        // is unlimited.
        hideButton(1);
    } else if (curmodetype == SavedData::UnlimitedAmmo) {
        hideButton(2);
    }
}

void MyDataMgr::update() {
    if (enemyBirthDelay > 0) {
        enemyBirthDelay -= deltaTime();
        // The enemy timer does not run during the delay, so the times in the table count from its
        // end.
        return;
    }
    if (enemyctrl) enemyctrl->setActive(true);
    enemytimer += deltaTime();
    // Must come before the table lookup: enemylevel is the row index, and the top level has no
    // further row to wait for.
    if (enemylevel >= economy::kMaxLevel) return;
    // The timer is never reset here, so column 1 holds total times rather than intervals. At most
    // one level is gained per frame.
    if (enemytimer >= static_cast<float>(economy::enemylist[static_cast<std::size_t>(enemylevel)][1])) raiseEnemyLevel();
}

void MyDataMgr::raiseEnemyLevel() {
    enemylevel += 1;
    // Takes the row whose time has just been reached: at level 2 update tested row 2, and after
    // the increment to 3 the index 3 - 1 is again 2. Enemies already in the level are updated as
    // well.
    const auto& row = economy::enemylist[static_cast<std::size_t>(enemylevel - 1)];
    for (engine::GameObject* enemy : world().findGameObjectsWithTag("Enemy")) {
        if (auto* ai = enemy->getComponent<PrEnemyAI>()) ai->UpdateHealth(enemylevel, row[0], row[2]);
    }
}

// ---- gold and oil -------------------------------------------------------------------------------

bool MyDataMgr::UseCoin(int num) {
    // Succeeds without looking at the balance or changing it, whatever the price.
    if (curmodetype == SavedData::UnlimitedGold) return true;
    if (_coin < num) return false;
    // Going through UpdateCoin refreshes the label together with the balance.
    UpdateCoin(-num);
    return true;
}

void MyDataMgr::UpdateCoin(int num) {
    if (curmodetype != SavedData::UnlimitedGold) _coin += num;
    showCoin();
}

bool MyDataMgr::UseOil(int num) {
    // Oil has no unlimited mode, so this check applies in every mode.
    if (_oil < num) return false;
    UpdateOil(-num);
    return true;
}

void MyDataMgr::UpdateOil(int num) {
    _oil += num;
    showOil();
}

void MyDataMgr::showCoin() {
    if (!cointext) return;
    cointext->text = curmodetype == SavedData::UnlimitedGold ? kUnlimitedGoldText : std::to_string(_coin);
}

void MyDataMgr::showOil() {
    if (oiltext) oiltext->text = std::to_string(_oil);
}

// Null means "no particular target" and falls back to the first player found. The choice is then
// written to three places that must agree: this object, the spawner and the enemies already in the
// level.
void MyDataMgr::SetEnemyTarget(engine::Transform* trans) {
    if (!trans) {
        // With no player alive the enemies are left without a target.
        const std::vector<engine::GameObject*> players = world().findGameObjectsWithTag("Player");
        trans = players.empty() ? nullptr : &players.front()->transform();
    }
    curTarget = trans;
    if (enemySpawner) enemySpawner->towerDefenseTarget = trans;
    for (engine::GameObject* enemy : world().findGameObjectsWithTag("Enemy")) {
        if (auto* ai = enemy->getComponent<PrEnemyAI>()) ai->towerDefenseTarget = trans;
    }
}

// ---- production and floating text -----------------------------------------------------------------

void MyDataMgr::CreateCoinOil(const std::vector<int>& data) {
    // Expects the pair that MyBullitePoint sends, building kind and then level; a shorter list or
    // a level without a row produces nothing.
    if (data.size() < 2) return;
    const auto* row = economy::levelRow(economy::bullit2, data[1]);
    if (!row) return;
    // Column 3 of the level's row is the yield of one payment, for gold and oil alike.
    const int amount = (*row)[3];
    if (data[0] == 3) {
        UpdateOil(amount);
        ShowFxText("\n<color=purple>+" + std::to_string(amount) + "</color>");
    } else if (data[0] == 2) {
        // curbl is the gold multiplier that BtnAD2 sets to 2: a yield of 10 then adds 20. Oil is
        // not multiplied.
        UpdateCoin(amount * curbl);
        ShowFxText("\n<color=yellow>+" + std::to_string(amount) + "</color>");
    }
}

void MyDataMgr::ShowFxText(const std::string& str) {
    if (!fx) return;
    // Drops the oldest line before adding the new one, so the queue never grows beyond
    // kMaxFxLines. The text is then rebuilt from the queue, since a line cannot simply be cut from
    // the joined string.
    if (strQueue.size() >= kMaxFxLines) strQueue.pop_front();
    strQueue.push_back(str);
    fxstr.clear();
    for (const std::string& line : strQueue) fxstr += line;
    fx->text = fxstr;
}

void MyDataMgr::CloseTextShow() {
    if (!fx) return;
    // The queue is emptied along with the text; otherwise the next ShowFxText would bring the old
    // lines back.
    strQueue.clear();
    fxstr.clear();
    fx->text.clear();
}

// ---- video bonuses and pause -----------------------------------------------------------------------

void MyDataMgr::BtnAD1() {
    // The gold is added inside the callback, so pressing the button does not grant it by itself.
    // The component reference is passed along because the callback uses this object.
    Advertising::rewardedVideo(engine::Ref<engine::Component>(this), [this] { UpdateCoin(kBonusGold); });
}

void MyDataMgr::BtnAD2() {
    Advertising::rewardedVideo(engine::Ref<engine::Component>(this), [this] {
        curbl = 2;
        // The multiplier is set to 2 rather than doubled, so a second video would add nothing; the
        // button goes away.
        hideButton(1);
    });
}

void MyDataMgr::BtnAD3() {
    Advertising::rewardedVideo(engine::Ref<engine::Component>(this), [this] { broadcastMessage(kChangeBulletALL); });
}

void MyDataMgr::OnClickBtnStop() {
    // An advert is requested only on the public server type, with one channel using its own SDK
    // call; the pause below happens in every case.
    if (PlatformMessage::mServertype == PlatformMessage::SERVER_PUBLIC) {
        if (PlatformMessage::mChannel == PlatformMessage::PLATFORM_HUAWEI) {
            Zorvin::GameEntry::HUAWEISDK()->HUAWEIADInsterVideoPlay(std::nullopt, [](int) {});
        } else {
            Advertising::channelInterstitial();
        }
    }
    // Paired with OnClickBtnCounter, which hides the same page 3 and sets the time scale back to
    // 1.
    world().setTimeScale(0);
    showAt(Pages, 3, true);
}

void MyDataMgr::OnClickBtnCounter() {
    Advertising::requestInterstitial();
    showAt(Pages, 3, false);
    world().setTimeScale(1);
}

// ---- end of level ----------------------------------------------------------------------------------

void MyDataMgr::EnemyDead() { endLevel(true); }

void MyDataMgr::PlayerDied() { endLevel(false); }

void MyDataMgr::endLevel(bool victory) {
    // Blasts, chains and shots still in flight can end the level again; only the first ending pays.
    if (ended_) return;
    ended_ = true;
    Advertising::requestInterstitial();
    world().setTimeScale(0);
    // Result object 0 belongs to victory and 1 to defeat; both are set so that exactly one is
    // switched on.
    showAt(Resultobjs, 0, victory);
    showAt(Resultobjs, 1, !victory);
    // Drawn once and kept in getgold, because the label, the payment here and the second result
    // button must all use the same amount.
    getgold = SavedData::levelReward(world().random());
    if (numtext) numtext->text = "+" + std::to_string(getgold);
    showAt(Pages, 2, true);
    SavedData::addGold(SavedData::store(world()), getgold, log());
}

void MyDataMgr::ResultBtnClick() {
    // The scene switch waits for the end of the frame: a second press before it changes nothing.
    if (leaving_) return;
    leaving_ = true;
    Advertising::requestInterstitial();
    // endLevel set the time scale to 0, so it is restored before the menu scene is loaded.
    world().setTimeScale(1);
    world().loadScene(kMenuScene);
}

void MyDataMgr::ResultBtnClickAD() {
    if (leaving_) return;
    // The flag is shared with ResultBtnClick, so whichever button comes first wins and the extra
    // reward cannot be paid twice.
    leaving_ = true;
    // The second button pays the reward again, without a video.
    SavedData::addGold(SavedData::store(world()), getgold, log());
    world().setTimeScale(1);
    world().loadScene(kMenuScene);
}

// ---- helpers ---------------------------------------------------------------------------------------

void MyDataMgr::show(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->setActive(shown);
}

void MyDataMgr::showAt(const std::vector<engine::Ref<engine::GameObject>>& objects, std::size_t index, bool shown) {
    // An index beyond the list is ignored, so a scene may supply fewer pages or result objects.
    if (index < objects.size()) show(objects[index], shown);
}

void MyDataMgr::hideButton(std::size_t index) {
    // Switches off the whole object that carries the button; a missing entry is skipped.
    if (index < ADBtns.size() && ADBtns[index]) ADBtns[index]->gameObject().setActive(false);
}

#include "game/menus/return_button.h"

#include "engine/core/world.h"

void MyReturn::reflect(engine::TypeBuilder<MyReturn>& t) { t.operation("OnBtnReturnClick", &MyReturn::OnBtnReturnClick); }

void MyReturn::OnBtnReturnClick() {
    world().setTimeScale(1);
    world().loadScene("my001");
}

void MyMultiplayer::reflect(engine::TypeBuilder<MyMultiplayer>& t) {
    t.operation("OnBtnMultiplayerClick", &MyMultiplayer::OnBtnMultiplayerClick);
}

void MyMultiplayer::OnBtnMultiplayerClick() { world().loadScene("Title"); }

#include "game/menus/return_button.h"

#include "engine/core/world.h"

void MyReturn::reflect(engine::TypeBuilder<MyReturn>& t) { t.operation("OnBtnReturnClick", &MyReturn::OnBtnReturnClick); }

void MyReturn::OnBtnReturnClick() {
    world().setTimeScale(1);
    world().loadScene("my001");
}

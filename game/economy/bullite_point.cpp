/*
 * Watches the building on a point and, for gold and oil producers, sends type and level upwards
 * each time the timer runs out.
 */
#include "game/economy/bullite_point.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/renderer.h"
#include "game/data/messages.h"

void MyBullitePoint::reflect(engine::TypeBuilder<MyBullitePoint>& t) {
    t.field("bulliteType", &MyBullitePoint::bulliteType);
    t.field("bullit", &MyBullitePoint::bullit);
    t.field("curLevel", &MyBullitePoint::curLevel);
    t.field("timer", &MyBullitePoint::timer);
}

void MyBullitePoint::showMarker(engine::GameObject& point, bool shown) {
    if (auto* marker = point.getComponent<engine::Renderer>()) marker->setEnabled(shown);
}

void MyBullitePoint::update() {
    if (!bullit) {
        showMarker(gameObject(), true);
        // Removes this component only; the point's object remains, with its marker visible again.
        destroy(*this);
        return;
    }
    if (bulliteType != kGoldProducer && bulliteType != kOilProducer) return;
    timer -= deltaTime();
    if (timer > 0) return;
    // Restarts from a full second, so any time overshot below zero is dropped.
    timer = 1;
    sendMessageUpwards(kCreateCoinOil, std::vector<int>{bulliteType, curLevel});
}

#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

// The building record of a build point, added when something is built on it. Producers pay every
// second; when the building is gone the point shows its marker again and the record goes.
class MyBullitePoint : public engine::Component {
public:
    int bulliteType = 0;
    engine::Ref<engine::GameObject> bullit;
    int curLevel = 1;
    float timer = 1;

    // Building kinds.
    static constexpr int kTurret = 1;
    static constexpr int kGoldProducer = 2;
    static constexpr int kOilProducer = 3;

    static void reflect(engine::TypeBuilder<MyBullitePoint>& t);

    void update() override;

    // Shows or hides the point's marker.
    static void showMarker(engine::GameObject& point, bool shown);
};

#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/render/renderer.h"

class MyDataMgr;

// A sliding room door with a level and hit points. Walking in through it shows the room's build
// points and draws the enemies to it; at zero hit points it is gone for the rest of the level.
class MyDoorManager : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> TargetGameObjects;
    float DoorX = 1;
    float DoorSpeed = 2;
    bool Action = false;
    engine::Ref<engine::AudioClip> DoorSlideSFX;
    engine::Ref<engine::AudioSource> Audio;
    std::vector<engine::Ref<engine::MeshRenderer>> allmeshRender;
    int ID = 1;
    bool IsDie = false;
    int curlevel = 1;
    engine::Ref<MyDataMgr> dataMgr;
    float curHp = 0;
    bool isCanUse = false;
    engine::Ref<engine::GameObject> UIPos;
    engine::Ref<engine::TextMesh> text3dlevel;
    engine::Ref<engine::GameObject> HealthBar;

    static void reflect(engine::TypeBuilder<MyDoorManager>& t);

    void start() override;
    void update() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void ApplyDamage(int Damage);
    void UpDoorLevel(int id);

    // The room has been entered, the door stands and is below level 10.
    bool acceptsUpgrade() const;
    // Hit points of the current level.
    int maxHp() const;

private:
    void slide(float targetX);
    void CloseRoom();
    void showRoom(bool shown);
    void showHealth(float fraction);
};

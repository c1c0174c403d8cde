#pragma once

#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"

namespace Zorvin {

class UIComponent;
class CommonSDKComponent;
class VIVOSDKComponent;
class OPPOSDKComponent;
class HUAWEISDKComponent;
class SceneComponent;

// The app's entry object in the first scene. It publishes the framework components on its children
// so that code in any later scene reaches them without searching, then runs the start-up sequence.
class GameEntry : public engine::Component {
public:
    static const engine::Ref<UIComponent>& UI() { return ui_; }
    static void setUI(engine::Ref<UIComponent> v) { ui_ = std::move(v); }
    static const engine::Ref<CommonSDKComponent>& CommonSDK() { return commonSDK_; }
    static void setCommonSDK(engine::Ref<CommonSDKComponent> v) { commonSDK_ = std::move(v); }
    static const engine::Ref<VIVOSDKComponent>& VIVOSDK() { return vivoSDK_; }
    static void setVIVOSDK(engine::Ref<VIVOSDKComponent> v) { vivoSDK_ = std::move(v); }
    static const engine::Ref<OPPOSDKComponent>& OPPOSDK() { return oppoSDK_; }
    static void setOPPOSDK(engine::Ref<OPPOSDKComponent> v) { oppoSDK_ = std::move(v); }
    static const engine::Ref<HUAWEISDKComponent>& HUAWEISDK() { return huaweiSDK_; }
    static void setHUAWEISDK(engine::Ref<HUAWEISDKComponent> v) { huaweiSDK_ = std::move(v); }
    static const engine::Ref<SceneComponent>& Scene() { return scene_; }
    static void setScene(engine::Ref<SceneComponent> v) { scene_ = std::move(v); }

    // Empties the registry (tests start many entries in one process).
    static void reset();

    static void reflect(engine::TypeBuilder<GameEntry>& t);

    void awake() override;
    void InitCustomComponents();

    void start() override;
    // Throws engine::JsonError when the platform information is not the expected JSON object.
    void GetPlatformInfoSave();
    engine::Routine GetRequest();
    // The fetched remote switch file: logged, and the channel's member becomes the switch.
    void readSwitchBody(const std::string& body);

private:
    static inline engine::Ref<UIComponent> ui_;
    static inline engine::Ref<CommonSDKComponent> commonSDK_;
    static inline engine::Ref<VIVOSDKComponent> vivoSDK_;
    static inline engine::Ref<OPPOSDKComponent> oppoSDK_;
    static inline engine::Ref<HUAWEISDKComponent> huaweiSDK_;
    static inline engine::Ref<SceneComponent> scene_;
};

}  // namespace Zorvin

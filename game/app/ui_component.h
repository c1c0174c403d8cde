#pragma once

#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/layout.h"

namespace Zorvin {

// The consent dialog: shows the agreement on first start, remembers the consent, then walks the
// channel's start-up chain (advertising, splash, game centre, HUAWEI login) and loads the menu.
class UIComponent : public engine::Component {
public:
    engine::Ref<engine::GameObject> mysdk;
    engine::Ref<engine::GameObject> pag_Advise;
    engine::Ref<engine::GameObject> pag_Protocol;
    engine::Ref<engine::GameObject> pag_hwlogin;
    engine::Ref<engine::Button> btn_close;
    engine::Ref<engine::Button> btn_ok;
    engine::Ref<engine::Button> btn_no;
    engine::Ref<engine::GameObject> pag_btn;
    engine::Ref<engine::RectTransform> rt_mask;
    engine::Ref<engine::RectTransform> rt_content;
    std::vector<engine::Ref<engine::GameObject>> protocol;

    static void reflect(engine::TypeBuilder<UIComponent>& t);

    void OnShow();
    void OnClickBtnOK();
    void OnClickBtnNO();
    void OnClickBtnClose();
    void PlatformADinitCallBack(int code);
    void PlatformGameCenterinitCallBack(int code);
    void PlatformHWloginCallBack(int code);

private:
    // Closes the page after consent and asks the channel to initialise advertising.
    void agreed();
    void requestADInit();
    void loadMenu();
};

}  // namespace Zorvin

/*
 * Restores the initial values of the mutable statics; the constants are left alone.
 */
#include "game/app/platform_message.h"

namespace Zorvin {

void PlatformMessage::reset() {
    mServertype.clear();
    mChannel = 0;
    mCompany.clear();
    mQQ.clear();
    mNetSwitch = false;
    url.clear();
    caFile.clear();
}

}  // namespace Zorvin

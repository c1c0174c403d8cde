#include "desktop/src/register_all.h"

#include "desktop/demo/demo_components.h"

namespace desktop {

void registerAllTypes() {
    demo::registerDemoTypes();
}

}  // namespace desktop

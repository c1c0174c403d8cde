#pragma once

namespace engine {

// Registers the render component and asset types and the mesh loader; safe to call more than once.
void registerRenderTypes();

}  // namespace engine

#pragma once

// Registers the ragdoll, IK, blood splatter, decal creator and destroy timer components; safe to call
// more than once.
void registerFxTypes();

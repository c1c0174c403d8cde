#pragma once

// Registers the base economy's component types (idempotent).
void registerEconomyTypes();

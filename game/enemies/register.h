#pragma once

// Registers the enemies' component types and what they are made of (idempotent).
void registerEnemiesTypes();

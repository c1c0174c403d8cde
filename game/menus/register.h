#pragma once

// Registers the menu components and everything their scenes and characters name; safe to call more
// than once.
void registerMenusTypes();

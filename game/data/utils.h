#pragma once

#include <string>
#include <vector>

#include "game/data/settings.h"

struct PrUtils {
    // The input names of player `playerNmb`. Player 1 (and below) reads the settings' own list, so
    // writing through the result edits the settings; players 2 to 4 get the same names with their
    // number appended, written into `target`, which grows when it is shorter than the list.
    static std::vector<std::string>& SetMultiplayerInputs(int playerNmb, PrPlayerSettings& settings,
                                                          std::vector<std::string>& target);
    // Whole minutes and seconds of `timer`, two digits each at least, as "MM:SS"; minutes do not
    // wrap into hours.
    static std::string floatToTimerString(float timer);
};

/*
 * Derives each player's input names from the shared list and formats a time for display.
 */
#include "game/data/utils.h"

#include <cmath>
#include <cstdio>

std::vector<std::string>& PrUtils::SetMultiplayerInputs(int playerNmb, PrPlayerSettings& settings,
                                                        std::vector<std::string>& target) {
    // The caller's target is left untouched here.
    if (playerNmb < 2) return settings.playerCtrlMap;
    const std::vector<std::string>& names = settings.playerCtrlMap;
    if (target.size() < names.size()) target.resize(names.size());
    const std::string suffix = std::to_string(playerNmb);
    // For player 2, "Horizontal" becomes "Horizontal2". Entries of target beyond the list's length
    // keep their old text.
    for (std::size_t i = 0; i < names.size(); ++i) target[i] = names[i] + suffix;
    return target;
}

std::string PrUtils::floatToTimerString(float timer) {
    // A timer of 125.7 gives 2 minutes and 5 seconds, shown as "02:05"; fractions are dropped, not
    // rounded.
    const int minutes = static_cast<int>(std::floor(timer / 60.0f));
    const int seconds = static_cast<int>(std::floor(std::fmod(timer, 60.0f)));
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
    return text;
}

#include "game/data/utils.h"

std::vector<std::string>& PrUtils::SetMultiplayerInputs(int playerNmb, PrPlayerSettings& settings,
                                                        std::vector<std::string>& target) {
    if (playerNmb < 2) return settings.playerCtrlMap;
    const std::vector<std::string>& names = settings.playerCtrlMap;
    if (target.size() < names.size()) target.resize(names.size());
    const std::string suffix = std::to_string(playerNmb);
    for (std::size_t i = 0; i < names.size(); ++i) target[i] = names[i] + suffix;
    return target;
}

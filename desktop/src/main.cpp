/*
 * Turns the arguments into options and hands them to runGame, whose result becomes the exit
 * status; a rejected argument prints the usage and exits with 2 instead.
 */
#include <cstdio>
#include <iostream>

#include "desktop/src/app.h"
#include "desktop/src/options.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    desktop::Options opts;
    try {
        opts = desktop::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "outpost: " << e.what() << "\n" << desktop::usage();
        return 2;
    }
    if (opts.help) {
        std::cout << desktop::usage();
        return 0;
    }
    return desktop::runGame(opts);
}

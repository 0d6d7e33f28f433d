// The build's check of the Info.plist it generated: the launch's own rules, run before the program
// is linked, so that a build never yields a bundle its program would refuse.
#include <iostream>

#include "configuration/InfoPlistValidation.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: orvik_check_info_plist <Info.plist>\n";
        return 2;
    }
    if (const auto reason = ruzovired::InfoPlistValidation::failure(std::filesystem::path(argv[1]))) {
        std::cerr << "The generated Info.plist failed validation — " << *reason
                  << ". Fix the ORVIK_* cache entries and configure again.\n";
        return 1;
    }
    return 0;
}

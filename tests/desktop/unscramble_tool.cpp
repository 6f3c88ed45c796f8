// Prints the stored, scrambled download address in the clear, for the update-notice desktop test.
#include "web/core/Scrambler.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: voxmira_unscramble SCRAMBLED\n");
        return 2;
    }
    std::printf("%s\n", voxmira::UnscrambleText(argv[1]).c_str());
    return 0;
}

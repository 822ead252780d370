#pragma once

// --help for the benchmark programs: answered before anything is built, connected or written.

#include <cstdio>
#include <cstring>

namespace valto::bench {

// True when an argument asks for the usage, which is then printed on stdout.
inline bool answeredHelp(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

} // namespace valto::bench

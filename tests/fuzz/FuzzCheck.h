#pragma once

// What the fuzz targets share: a broken invariant ends the run, naming it, so libFuzzer keeps
// the input.

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace valto::fuzz {

[[noreturn]] inline void broken(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "invariant broken: %s %s\n", what, qPrintable(detail));
    std::abort();
}

inline void require(bool holds, const char* what, const QString& detail = {})
{
    if (!holds)
        broken(what, detail);
}

} // namespace valto::fuzz

#pragma once

// What the fuzz targets share: a broken invariant ends the run, naming it, so libFuzzer keeps
// the input.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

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

// A folder for the files a target writes each run: in memory where the system offers it, as
// the readers under test take a path.
inline const QTemporaryDir& scratchDir()
{
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/valto-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/valto-fuzz-XXXXXX"));
    return dir;
}

} // namespace valto::fuzz

#pragma once

// The project's programs as a user runs them, from the build's bin folder (VALTO_BIN_DIR).

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace valto::testing {

struct ProgramOutcome {
    int exitCode = -1;
    QString out, err;
};

// Runs `program` with `args` (and `env` when given) to its end, five minutes at most.
inline ProgramOutcome runProgram(const QString& program, const QStringList& args,
                                 const QProcessEnvironment& env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("VALTO_BIN_DIR") + QLatin1Char('/') + program, args);
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace valto::testing

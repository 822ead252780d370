/*
 * Finds the host program's folder through Qt once an application object exists, otherwise through
 * Linux's /proc/self/exe link.
 */
#include "platform/core/ExecutableDir.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace valto {

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

} // namespace valto

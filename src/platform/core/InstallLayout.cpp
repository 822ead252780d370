/*
 * Derives the module, data and settings paths from the program's folder, by path arithmetic and
 * one file test. That test, for the module under ../lib/valto, chooses between two sets of paths,
 * and current() applies the same rule to the running program.
 */
#include "platform/core/InstallLayout.h"

#include "platform/core/ExecutableDir.h"

#include <QDir>
#include <QFileInfo>

namespace valto {

namespace {

const QString kModuleFile = QStringLiteral("libvalto_mapeamento.so");

} // namespace

InstallLayout InstallLayout::from(const QString& executableDir, const std::function<bool(const QString&)>& isFile)
{
    InstallLayout layout;
    const QDir bin(executableDir);
    const QString installedModule = bin.filePath(QStringLiteral("../lib/valto/") + kModuleFile);
    // A folder not named bin counts as a build tree without any look at the file system.
    layout.m_installed = bin.dirName() == QLatin1String("bin")
                         && (isFile ? isFile(installedModule) : QFileInfo(installedModule).isFile());
    if (!layout.m_installed) {
        layout.m_modulePath = QDir::cleanPath(bin.filePath(QStringLiteral("../lib/") + kModuleFile));
        layout.m_dataDir = QDir::cleanPath(executableDir);
        layout.m_settingsPath = bin.filePath(QStringLiteral("valto.ini"));
        return layout;
    }
    // Example: /opt/valto/bin gives the prefix /opt/valto and the settings file
    // /opt/valto/etc/valto/valto.ini, while /usr/bin gives /etc/valto/valto.ini.
    const QString prefix = QDir::cleanPath(bin.filePath(QStringLiteral("..")));
    layout.m_modulePath = QDir::cleanPath(installedModule);
    layout.m_dataDir = prefix + QStringLiteral("/share/valto");
    // The file system standard's rule: /usr keeps its configuration in /etc, other prefixes
    // in their own etc.
    const QString etc = prefix == QLatin1String("/usr") ? QStringLiteral("/etc") : prefix + QStringLiteral("/etc");
    layout.m_settingsPath = etc + QStringLiteral("/valto/valto.ini");
    return layout;
}

InstallLayout InstallLayout::current()
{
    return from(executableDir());
}

} // namespace valto

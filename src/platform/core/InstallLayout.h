#pragma once

#include <QString>

#include <functional>

namespace valto {

// Where a program's files are, from the folder it runs from. A build tree keeps everything
// beside the executables (the module in ../lib); an installed tree is PREFIX/bin with the
// module in PREFIX/lib/valto, its files in PREFIX/share/valto and the site's settings in
// /etc/valto (PREFIX/etc/valto outside /usr). The module's presence at its installed place
// tells the two apart, so a copied or relocated tree works as well as /usr.
class InstallLayout {
public:
    // The layout seen from `executableDir` (the host's folder, not the module's); `isFile`
    // answers whether a file exists (the file system when empty).
    static InstallLayout from(const QString& executableDir, const std::function<bool(const QString&)>& isFile = {});
    // The running program's layout.
    static InstallLayout current();

    bool installed() const { return m_installed; }
    // The module library the host loads by default.
    QString modulePath() const { return m_modulePath; }
    // Folder of the module's optional files (the grid pack's translation file).
    QString dataDir() const { return m_dataDir; }
    // Settings file used when VALTO_SETTINGS is not set.
    QString defaultSettingsPath() const { return m_settingsPath; }

private:
    bool m_installed = false;
    QString m_modulePath;
    QString m_dataDir;
    QString m_settingsPath;
};

// The product's version, as the build gives it ("1.2.0").
QString programVersion();

} // namespace valto

#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace valto::sheet {

// Starts programs for the user without waiting for them. Tests install their own.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Finds `program` on PATH and starts it detached; false when it is not there or did not start.
    virtual bool startDetached(const QString& program, const QStringList& arguments);
    // Hands the URL to the desktop's default application for it.
    virtual bool openUrl(const QUrl& url);
};

// The launcher in use (the real one unless replaced).
Launcher& launcher();
// Installs a launcher (nullptr restores the real one) and returns the previous one.
std::unique_ptr<Launcher> setLauncher(std::unique_ptr<Launcher> launcher);

// Opens the file in the office suite's spreadsheet program ("libreoffice --calc FILE", else
// "soffice --calc FILE"). False when neither could be started.
bool openInOfficeSuite(const QString& file);
// Opens the file in whatever the desktop associates with it. False when that failed.
bool openWithDesktop(const QString& file);

} // namespace valto::sheet

#include "platform/sheet/Opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace valto::sheet {

namespace {

std::unique_ptr<Launcher>& slot()
{
    static std::unique_ptr<Launcher> current = std::make_unique<Launcher>();
    return current;
}

} // namespace

bool Launcher::startDetached(const QString& program, const QStringList& arguments)
{
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        return false;
    return QProcess::startDetached(executable, arguments);
}

bool Launcher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

Launcher& launcher()
{
    return *slot();
}

std::unique_ptr<Launcher> setLauncher(std::unique_ptr<Launcher> next)
{
    std::unique_ptr<Launcher> previous = std::move(slot());
    slot() = next ? std::move(next) : std::make_unique<Launcher>();
    return previous;
}

bool openInOfficeSuite(const QString& file)
{
    // An absolute path can never be taken for one of the program's options.
    const QString path = QFileInfo(file).absoluteFilePath();
    for (const QString& program : {QStringLiteral("libreoffice"), QStringLiteral("soffice")}) {
        if (launcher().startDetached(program, {QStringLiteral("--calc"), path}))
            return true;
    }
    return false;
}

bool openWithDesktop(const QString& file)
{
    return launcher().openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

} // namespace valto::sheet

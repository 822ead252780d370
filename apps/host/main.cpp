// The suite's host as far as the module needs one: opens the database, leaves the session
// rows for the module, loads it and calls its three entry points.
#include "HostOptions.h"
#include "HostSession.h"

#include "platform/core/Exception.h"
#include "platform/core/InstallLayout.h"
#include "platform/core/OutputFile.h"
#include "platform/db/ConnectionHandle.h"
#include "platform/db/Database.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/refserver/Server.h"
#include "platform/ui/ProgramStart.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__i386__)
#define VALTO_ENTRY __attribute__((regparm(3)))
#else
#define VALTO_ENTRY
#endif

namespace {

using DBSyncFn = VALTO_ENTRY void (*)(std::uintptr_t, ConnectionHandle*, std::uintptr_t);
using ExFn = VALTO_ENTRY void (*)(std::uintptr_t, std::uintptr_t);
using LibExitFn = VALTO_ENTRY void (*)();

const QString kHostAlias = QStringLiteral("VALTO_HOST");

void say(const QString& line)
{
    std::fprintf(stdout, "host: %s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString& message, int code = 1)
{
    std::fprintf(stderr, "valto-host: %s\n", qUtf8Printable(message));
    std::exit(code);
}

// A start-up failure: the person at the screen sees it too, in one box in their language;
// stderr keeps the technical text.
[[noreturn]] void failOnScreen(const QString& userText, const QString& detail)
{
    std::fprintf(stderr, "valto-host: %s\n", qUtf8Printable(detail));
    if (QApplication::instance() && !valto::ui::headlessPlatform()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro"), userText, QMessageBox::Ok);
        box.setInformativeText(detail);
        box.exec();
    }
    std::exit(1);
}

// The database as a person knows it: the PostgreSQL database and where it runs, or the file.
QString serverTitle(const valto::db::DeploymentSettings& settings)
{
    if (!settings.isPostgres())
        return QStringLiteral("\"%1\"").arg(settings.serverName);
    const QString host = settings.hostName.isEmpty() ? QStringLiteral("localhost") : settings.hostName;
    return QStringLiteral("PostgreSQL \"%1\" em %2%3")
        .arg(settings.serverName, host, settings.port.isEmpty() ? QString() : QStringLiteral(":") + settings.port);
}

// Plays the user when the host runs unattended: every window the module shows is reported,
// optionally grabbed to a PNG, and closed after a delay.
class WindowCloser : public QObject {
public:
    WindowCloser(int delayMs, QString screenshotDir)
        : m_delayMs(delayMs), m_dir(std::move(screenshotDir))
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

private:
    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || m_pending.contains(w))
                continue;
            m_pending.insert(w);
            QPointer<QWidget> window(w);
            // The address leaves the set even when the window was destroyed meanwhile, so a
            // later window at the same address is still closed.
            QTimer::singleShot(m_delayMs, this, [this, w, window] {
                m_pending.remove(w);
                if (window)
                    closeWindow(window.data());
            });
        }
    }

    void closeWindow(QWidget* w)
    {
        const auto* box = qobject_cast<QMessageBox*>(w);
        say(QStringLiteral("window %1 %2 \"%3\"")
                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->windowTitle()));
        if (box)
            say(QStringLiteral("message \"%1\"").arg(box->text()));
        if (!m_dir.isEmpty()) {
            const QString name = QStringLiteral("%1-%2.png")
                                     .arg(++m_shots, 2, 10, QLatin1Char('0'))
                                     .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                    : w->objectName());
            const QString path = QDir(m_dir).filePath(name);
            if (!QDir().mkpath(m_dir) || !w->grab().save(path))
                say(QStringLiteral("cannot write screenshot %1").arg(path));
        }
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }

    QTimer m_timer;
    int m_delayMs;
    QString m_dir;
    QSet<QWidget*> m_pending;
    int m_shots = 0;
};

template <class Fn>
Fn symbol(void* library, const char* name)
{
    void* address = dlsym(library, name);
    if (!address)
        fail(QStringLiteral("the module exports no %1").arg(QString::fromLatin1(name)));
    return reinterpret_cast<Fn>(address);
}

bool anyWindowVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// The usage and version need no display: answered before the application connects to one.
bool answeredWithoutDisplay(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(qUtf8Printable(valto::host::hostUsage()), stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("valto-host %s\n", qUtf8Printable(valto::programVersion()));
            return true;
        }
    }
    return false;
}

// The host's own connection, with the session rows the module reads at DBSync.
std::unique_ptr<valto::db::Database> openDatabase(const valto::host::HostOptions& options)
{
    valto::db::DeploymentSettings settings;
    try {
        settings = valto::db::DeploymentSettings::load();
    } catch (const valto::Exception& e) {
        failOnScreen(QStringLiteral("Não foi possível ler as configurações de acesso ao banco de dados (%1).")
                         .arg(QDir::toNativeSeparators(valto::db::DeploymentSettings::defaultPath())),
                     e.message());
    }
    try {
        std::unique_ptr<valto::db::Database> database =
            valto::host::openHostConnection(settings, kHostAlias, options.company);
        // On this connection only: a run that is killed leaves no other user's clock shifted.
        if (options.clockOffsetHours != 0.0 && settings.isPostgres())
            fail(QStringLiteral("the clock offset is a knob of the reference server; on PostgreSQL set "
                                "valto.server_clock instead"));
        if (options.clockOffsetHours != 0.0)
            valto::refserver::setSessionClockOffset(static_cast<sqlite3*>(database->handle()->native),
                                                    options.clockOffsetHours / 24.0);
        if (options.sync)
            valto::host::writeSessionRows(
                *database,
                valto::host::moduleSessionRows(settings, options.language, options.company, options.extraRows));
        return database;
    } catch (const valto::Exception& e) {
        failOnScreen(QStringLiteral("Não foi possível abrir o banco de dados %1.").arg(serverTitle(settings)),
                     QStringLiteral("cannot open the database: %1").arg(e.message()));
    }
}

// Loads the module and calls its entry points as the suite does: DBSync, the report's entry
// as often as asked, LibExit; then unloads it.
void runModule(QApplication& app, const QString& libraryPath, const valto::host::HostOptions& options,
               valto::db::Database* database)
{
    void* library = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        fail(QStringLiteral("cannot load the module: %1").arg(QString::fromLocal8Bit(dlerror())));
    say(QStringLiteral("loaded %1").arg(QFileInfo(libraryPath).fileName()));
    const auto dbSync = symbol<DBSyncFn>(library, "DBSync");
    const auto openReport = symbol<ExFn>(library, "Ex_F_RMapeamentoExpedicaoSaida");
    const auto libExit = symbol<LibExitFn>(library, "LibExit");

    if (options.sync) {
        ConnectionHandle* handle = options.emptyHandle ? nullptr : database->handle();
        dbSync(0, handle, 0);
        say(QStringLiteral("DBSync"));
        try {
            say(QStringLiteral("session rows left: %1").arg(valto::host::sessionRowsLeft(*database)));
        } catch (const valto::Exception& e) {
            say(QStringLiteral("session rows unreadable: %1").arg(e.message()));
        }
    }

    for (int i = 0; i < options.calls; ++i) {
        openReport(0, options.modalFlag.value_or(options.modal ? 1 : 0));
        say(QStringLiteral("Ex_F_RMapeamentoExpedicaoSaida returned"));
    }
    // Windows opened without modality live on: the host runs until the user closes them.
    if (anyWindowVisible())
        app.exec();

    if (options.libExit) {
        libExit();
        say(QStringLiteral("LibExit"));
    }
    if (dlclose(library) != 0)
        fail(QStringLiteral("cannot unload the module: %1").arg(QString::fromLocal8Bit(dlerror())));
    say(QStringLiteral("unloaded"));
}

} // namespace

int main(int argc, char** argv)
{
    if (answeredWithoutDisplay(argc, argv))
        return 0;
    // Without a display Qt would abort the process; a headless platform chosen on purpose
    // (QT_QPA_PLATFORM=offscreen with --auto-close) runs unattended.
    if (!valto::ui::displayReachable() && !valto::ui::headlessPlatform()) {
        std::fputs("valto-host: the host opens windows and needs a display (DISPLAY is not set); for an unattended "
                   "run set QT_QPA_PLATFORM=offscreen and give --auto-close MS\n",
                   stderr);
        return 2;
    }
    valto::ui::ensurePrivateRuntimeDir();
    valto::ui::muteHarmlessPlatformNotices();
    valto::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("valto-host"));

    valto::host::HostOptions options;
    try {
        QStringList arguments = app.arguments();
        arguments.removeFirst();
        options = valto::host::parseHostOptions(arguments);
    } catch (const valto::Exception& e) {
        std::fprintf(stderr, "valto-host: %s\n%s", e.what(), qUtf8Printable(valto::host::hostUsage()));
        return 2;
    }
    valto::ui::installQtTranslation(app, options.language);

    // The module reads the same settings file when it connects by itself.
    if (!options.settingsPath.isEmpty())
        qputenv("VALTO_SETTINGS", QFileInfo(options.settingsPath).absoluteFilePath().toLocal8Bit());
    const QString libraryPath =
        options.libraryPath.isEmpty() ? valto::InstallLayout::current().modulePath() : options.libraryPath;

    valto::refserver::install();
    const std::unique_ptr<valto::db::Database> database = options.openDatabase ? openDatabase(options) : nullptr;

    std::unique_ptr<WindowCloser> closer;
    if (options.autoCloseMs)
        closer = std::make_unique<WindowCloser>(*options.autoCloseMs, options.screenshotDir);

    runModule(app, libraryPath, options, database.get());
    return 0;
}

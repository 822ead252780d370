/*
 * Opens a spreadsheet file by trying the programs of kPrograms in turn and then the desktop's own
 * handler, and reports the outcome once through finished(). open() resets the state and each
 * attempt runs from the event loop through tryNext(). A started program counts as having opened
 * the file when it is still running after m_watch milliseconds or exits earlier with code 0; any
 * other end moves on to the next candidate.
 */
#include "platform/sheet/Opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace valto::sheet {

namespace {

std::unique_ptr<Launcher>& slot()
{
    static std::unique_ptr<Launcher> current = std::make_unique<Launcher>();
    return current;
}

const QStringList kPrograms = {QStringLiteral("libreoffice"), QStringLiteral("soffice")};

} // namespace

QString Launcher::findProgram(const QString& program)
{
    return QStandardPaths::findExecutable(program);
}

bool Launcher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

Launcher& launcher()
{
    return *slot();
}

// Returns the launcher replaced, so that a caller can put it back. Null installs the default one,
// which keeps launcher() from dereferencing null.
std::unique_ptr<Launcher> setLauncher(std::unique_ptr<Launcher> next)
{
    std::unique_ptr<Launcher> previous = std::move(slot());
    slot() = next ? std::move(next) : std::make_unique<Launcher>();
    return previous;
}

SheetOpener::SheetOpener(QObject* parent)
    : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SheetOpener::programOpened);
}

SheetOpener::~SheetOpener()
{
    releaseProgram();
}

void SheetOpener::open(const QString& file)
{
    // An absolute path can never be taken for one of the program's options.
    m_path = QFileInfo(file).absoluteFilePath();
    m_step = 0;
    m_tried.clear();
    QTimer::singleShot(0, this, &SheetOpener::tryNext);
}

void SheetOpener::tryNext()
{
    // Steps 0 and 1 are the two programs, step 2 the desktop handler.
    const int step = m_step++;
    if (step < kPrograms.size()) {
        startProgram(kPrograms[step]);
        return;
    }
    const bool opened = step == kPrograms.size() && launcher().openUrl(QUrl::fromLocalFile(m_path));
    emit finished(opened);
}

void SheetOpener::startProgram(const QString& program)
{
    const QString executable = launcher().findProgram(program);
    const QString canonical = QFileInfo(executable).canonicalFilePath();
    // Both names may be links to one executable; comparing resolved paths avoids starting a
    // program that has just failed a second time.
    if (executable.isEmpty() || (!canonical.isEmpty() && m_tried.contains(canonical))) {
        QTimer::singleShot(0, this, &SheetOpener::tryNext);
        return;
    }
    m_tried << canonical;
    // Not a child of the opener: the user's spreadsheet must not end with the window.
    auto* process = new QProcess;
    m_process = process;
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);   // its reasons, for whoever looks
    connect(process, &QProcess::started, this, [this] { m_timer->start(m_watch); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Other errors are left alone here: a crash also emits finished, and handling both would
        // skip a candidate.
        if (process == m_process && error == QProcess::FailedToStart)
            programFailed();
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        if (process != m_process)
            return;
        if (status == QProcess::NormalExit && code == 0)
            programOpened();
        else
            programFailed();
    });
    process->start(executable, {QStringLiteral("--calc"), m_path});
}

void SheetOpener::programFailed()
{
    m_timer->stop();
    if (m_process) {
        // This runs inside a signal of the process, so it is disconnected now and deleted later.
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    QTimer::singleShot(0, this, &SheetOpener::tryNext);
}

void SheetOpener::programOpened()
{
    m_timer->stop();
    releaseProgram();
    emit finished(true);
}

void SheetOpener::releaseProgram()
{
    QProcess* process = m_process;
    m_process = nullptr;
    if (!process)
        return;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning)
        process->deleteLater();
    else
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

} // namespace valto::sheet

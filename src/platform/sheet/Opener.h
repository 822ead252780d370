#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>

class QProcess;
class QTimer;

namespace valto::sheet {

// Where programs for the user are found, and how a file reaches the desktop's default
// application. Tests install their own.
class Launcher {
public:
    virtual ~Launcher() = default;
    // The executable `program` names on PATH; empty when there is none.
    virtual QString findProgram(const QString& program);
    // Hands the URL to the desktop's default application for it.
    virtual bool openUrl(const QUrl& url);
};

// The launcher in use (the real one unless replaced).
Launcher& launcher();
// Installs a launcher (nullptr restores the real one) and returns the previous one.
std::unique_ptr<Launcher> setLauncher(std::unique_ptr<Launcher> launcher);

// Opens a file for the user by the first way that works: the office suite's spreadsheet
// program ("libreoffice --calc FILE", else "soffice --calc FILE"), else the desktop's default
// application. A program is started as a child so that its end can be seen, and watched for a
// while without blocking: one that cannot start, or that ends with an error meanwhile (a
// suite without a window ends so), gives way to the next. One still running when the watch
// ends, or ended without error (it handed the file to a running instance), opened the file.
// A name that leads to a program already tried (Debian's libreoffice and soffice are one) is
// no other way and is passed over.
// finished() tells the outcome, always after open() has returned. The program outlives the
// opener.
class SheetOpener : public QObject {
    Q_OBJECT
public:
    // Long enough for a suite without a window to give up: it took 12 to 35 seconds on a busy
    // two-core machine. A program that opened the file is not held up by it.
    static constexpr std::chrono::milliseconds kDefaultWatch{30000};

    explicit SheetOpener(QObject* parent = nullptr);
    ~SheetOpener() override;

    void setWatch(std::chrono::milliseconds watch) { m_watch = watch; }
    void open(const QString& file);

signals:
    void finished(bool opened);

private:
    void tryNext();
    void startProgram(const QString& program);
    void programFailed();
    void programOpened();
    // The watched program goes on alone; it is freed when it ends.
    void releaseProgram();

    QString m_path;
    int m_step = 0;
    QStringList m_tried;   // canonical paths of the programs started
    std::chrono::milliseconds m_watch = kDefaultWatch;
    QPointer<QProcess> m_process;
    QTimer* m_timer = nullptr;
};

} // namespace valto::sheet

#pragma once

#include <QString>

#include <memory>

class QFileDialog;
class QPrintDialog;
class QPrinter;
class QWidget;

namespace valto::ui {

enum class MessageKind { Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No, Cancel };

// What the print dialog offers besides the printers: printing to a file, and the file the
// target starts from when the user picks that; and, when the pages are known (a preview), the
// range bounded by them and the choice of the page shown.
struct PrintToFile {
    bool allowed = true;
    QString defaultFileName; // empty: the dialog's own suggestion
    int pageCount = 0;        // 0: not known, the range is open
    bool currentPage = false; // offer "current page"
};

// Results of a modal run, as QDialog has them.
inline constexpr int ModalRejected = 0;
inline constexpr int ModalAccepted = 1;

// Everything that blocks on the user or touches the desktop goes through here: the desktop uses
// Qt (QtModalSeams), runs without a user the unattended seams, tests script them.
class ModalSeams {
public:
    virtual ~ModalSeams() = default;

    // An empty title takes the standard title of the kind in the active language.
    virtual MessageResult message(MessageKind kind, const QString& title, const QString& text,
                                  MessageButtons buttons) = 0;
    // Runs the window modally and returns its modal result (a QDialog's result, or the value
    // given to endModal for other windows; ModalRejected when closed otherwise).
    virtual int runModal(QWidget& window) = 0;
    virtual bool askPrinter(QPrinter& printer, QWidget* parent = nullptr, const PrintToFile& toFile = {}) = 0;
    virtual QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    virtual void setClipboardText(const QString& text) = 0;
    virtual QString clipboardText() = 0;
    virtual void beep() = 0;
    // Calls nest: each true is matched by one false.
    virtual void setWaitCursor(bool on) = 0;
};

// The seams in use; QtModalSeams unless replaced.
ModalSeams& seams();
// Installs new seams (nullptr restores the Qt ones) and returns the previous ones.
std::unique_ptr<ModalSeams> setSeams(std::unique_ptr<ModalSeams> seams);

// Ends the modal run of a window with a result: QDialog::done for dialogs, otherwise the
// result is stored on the window and it is closed.
void endModal(QWidget& window, int result);
// The result a window was ended with (ModalRejected when none).
int modalResult(const QWidget& window);
// Whether endModal gave a result to a window that is not a QDialog since its run began.
bool hasModalResult(const QWidget& window);
// Forgets the result of an earlier run; called when a modal run begins.
void resetModalResult(QWidget& window);

class QtModalSeams : public ModalSeams {
public:
    MessageResult message(MessageKind kind, const QString& title, const QString& text,
                          MessageButtons buttons) override;
    int runModal(QWidget& window) override;
    bool askPrinter(QPrinter& printer, QWidget* parent, const PrintToFile& toFile) override;
    QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    void setClipboardText(const QString& text) override;
    QString clipboardText() override;
    void beep() override;
    void setWaitCursor(bool on) override;
};

// The print dialog QtModalSeams runs, set up but not shown (tests look at its bounds).
std::unique_ptr<QPrintDialog> makePrintDialog(QPrinter& printer, QWidget* parent, const PrintToFile& toFile);

// The save dialog QtModalSeams runs, set up but not shown: Qt's own dialog (never the desktop's,
// whose texts and dates would not follow the module's language) in the session's locale, its
// dates written in that locale too.
std::unique_ptr<QFileDialog> makeSaveFileDialog(QWidget* parent, const QString& caption, const QString& dir,
                                                const QString& filter);

// Hourglass for the life of the object, restored on every path; nests.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace valto::ui

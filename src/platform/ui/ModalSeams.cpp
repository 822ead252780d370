/*
 * Runs message boxes, modal windows, print and save dialogs, the clipboard and the wait cursor
 * behind one replaceable object. Callers reach it through seams(), and setSeams swaps it and hands
 * back the one before. A modal run of a plain window resets its stored result, shows it
 * application-modal and spins a nested event loop until it hides, closes or is destroyed; endModal
 * leaves the result that modalResult then reads. Windows may be destroyed while such a loop runs,
 * so several pointers here are QPointers that are tested after it.
 */
#include "platform/ui/ModalSeams.h"

#include "platform/ui/Language.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace valto::ui {

namespace {
// Dynamic property that holds the result of a window that is not a QDialog; while it is absent, no
// result was given.
const char* const kModalResultProperty = "valtoModalResult";

std::unique_ptr<ModalSeams>& current()
{
    // Never null between calls, since setSeams puts the Qt seams in place of nullptr; seams()
    // relies on that when it dereferences.
    static std::unique_ptr<ModalSeams> s = std::make_unique<QtModalSeams>();
    return s;
}

QString standardTitle(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return standardDialogTexts().text(QStringLiteral("Information"));
    case MessageKind::Warning: return standardDialogTexts().text(QStringLiteral("Warning"));
    case MessageKind::Error: return standardDialogTexts().text(QStringLiteral("Error"));
    case MessageKind::Question: return standardDialogTexts().text(QStringLiteral("Confirm"));
    }
    return {};
}

// Quits a nested loop when its window closes, hides or goes away.
class ModalWatch : public QObject {
public:
    // Keeps a reference to the loop, so the loop must outlive the watch; runModal declares the
    // loop first for that reason.
    ModalWatch(QWidget& window, QEventLoop& loop) : m_loop(loop) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Queued, so the window handles the event before the loop ends. A window that closes while
        // being shown is covered too: a direct quit before exec() would be lost, while the queued
        // one is delivered once the loop runs.
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        // The event is only observed; the window still gets it.
        return false;
    }

private:
    QEventLoop& m_loop;
};
// The file dialog's dates and its word for a folder in the dialog's language: the file model
// writes dates in the system's locale, and Qt's Portuguese and Spanish catalogues lack "Folder".
class LocalisedFilesProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    void setLocale(const QLocale& locale) { m_locale = locale; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int kTypeColumn = 2;
        constexpr int kDateModifiedColumn = 3;
        // With any other source model the cast gives null and the data passes through unchanged.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        // The file model knows only its own indexes, so the proxy's index is mapped back first.
        if (index.column() == kDateModifiedColumn)
            return m_locale.toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        if (index.column() == kTypeColumn && files->isDir(mapToSource(index)))
            return folderWord();
        return QIdentityProxyModel::data(index, role);
    }

private:
    QString folderWord() const
    {
        switch (m_locale.language()) {
        case QLocale::Portuguese: return QStringLiteral("Pasta");
        case QLocale::Spanish: return QStringLiteral("Carpeta");
        default: return QStringLiteral("Folder");
        }
    }

    QLocale m_locale;
};

// The window that was active before a modal run is the active one again after it, whether or
// not a window manager hands the activation back: its accelerators work only while it is.
class ReactivateAfterwards {
public:
    // Takes the active window at construction, so the object has to exist before the modal window
    // is shown.
    ReactivateAfterwards() : m_window(QApplication::activeWindow()) {}
    ~ReactivateAfterwards()
    {
        // The window may have been destroyed or hidden during the run; then there is nothing to
        // reactivate.
        if (m_window && m_window->isVisible() && !m_window->isActiveWindow())
            m_window->activateWindow();
    }
    ReactivateAfterwards(const ReactivateAfterwards&) = delete;
    ReactivateAfterwards& operator=(const ReactivateAfterwards&) = delete;
    QWidget* window() const { return m_window.data(); }

private:
    QPointer<QWidget> m_window;
};
} // namespace

ModalSeams& seams()
{
    // The reference holds only as long as these seams live; after setSeams that is up to whoever
    // took the returned pointer.
    return *current();
}

std::unique_ptr<ModalSeams> setSeams(std::unique_ptr<ModalSeams> seams)
{
    // The old seams are moved out before the slot is refilled, so the caller can install them
    // again later.
    auto previous = std::move(current());
    current() = seams ? std::move(seams) : std::make_unique<QtModalSeams>();
    return previous;
}

void endModal(QWidget& window, int result)
{
    if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        dialog->done(result);
        return;
    }
    // Stored before close(), so code that handles the close event can already see through
    // hasModalResult that the window was ended with a result.
    window.setProperty(kModalResultProperty, result);
    window.close();
}

bool hasModalResult(const QWidget& window)
{
    return window.property(kModalResultProperty).isValid();
}

void resetModalResult(QWidget& window)
{
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        dialog->setResult(ModalRejected);
    // An invalid QVariant removes the dynamic property, which makes hasModalResult false again.
    window.setProperty(kModalResultProperty, QVariant());
}

int modalResult(const QWidget& window)
{
    if (auto* dialog = qobject_cast<const QDialog*>(&window))
        return dialog->result();
    const QVariant v = window.property(kModalResultProperty);
    // A window closed without endModal has no property and counts as rejected.
    return v.isValid() ? v.toInt() : ModalRejected;
}

MessageResult QtModalSeams::message(MessageKind kind, const QString& title, const QString& text,
                                    MessageButtons buttons)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case MessageKind::Information: icon = QMessageBox::Information; break;
    case MessageKind::Warning: icon = QMessageBox::Warning; break;
    case MessageKind::Error: icon = QMessageBox::Critical; break;
    case MessageKind::Question: icon = QMessageBox::Question; break;
    }
    // On the heap: the parent window may be destroyed during the nested loop, and with it the
    // box; a box on the stack would then be freed twice.
    const ReactivateAfterwards reactivate;
    // The QPointer becomes null if the parent takes the box with it; the code after exec() depends
    // on that.
    QPointer<QMessageBox> box = new QMessageBox(icon, title.isEmpty() ? standardTitle(kind) : title, text,
                                                QMessageBox::NoButton, reactivate.window());
    followSessionLocale(*box);
    const LanguageTable& t = standardDialogTexts();
    if (buttons == MessageButtons::YesNo) {
        // The buttons are added by caption and role instead of as standard buttons, so their texts
        // come from the module's table.
        QPushButton* yes = box->addButton(t.text(QStringLiteral("&Yes")), QMessageBox::YesRole);
        QPushButton* no = box->addButton(t.text(QStringLiteral("&No")), QMessageBox::NoRole);
        box->setDefaultButton(yes);
        // Escape or closing the box counts as No.
        box->setEscapeButton(no);
        box->exec();
        // Read before the box is deleted. A box that vanished during the loop answers No.
        const bool answeredYes = box && box->clickedButton() == yes;
        delete box.data();
        return answeredYes ? MessageResult::Yes : MessageResult::No;
    }
    QPushButton* ok = box->addButton(t.text(QStringLiteral("OK")), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->exec();
    delete box.data();
    return MessageResult::Ok;
}

int QtModalSeams::runModal(QWidget& window)
{
    // Declared first and so destroyed last: the earlier window is activated again after the loop
    // and the watch are gone.
    const ReactivateAfterwards reactivate;
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        return dialog->exec();

    // Clears a result left by an earlier run, which would otherwise be returned if the window is
    // now closed without one.
    resetModalResult(window);
    const Qt::WindowModality previous = window.windowModality();
    const bool wasVisible = window.isVisible();
    if (wasVisible)
        window.hide(); // modality takes effect only on show
    window.setWindowModality(Qt::ApplicationModal);
    QPointer<QWidget> guard(&window);
    QEventLoop loop;
    // Installed after the hide() above; earlier, that hide would queue a quit and end the run as
    // soon as it began.
    ModalWatch watch(window, loop);
    // Covers a window deleted without a hide or close event. With the loop as receiver, the
    // connection goes when the loop does.
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window.show();
    window.activateWindow();
    loop.exec(QEventLoop::DialogExec);
    // The window no longer exists here, so neither its modality nor its result may be touched.
    if (!guard)
        return ModalRejected;
    window.removeEventFilter(&watch);
    window.setWindowModality(previous);
    return modalResult(window);
}

std::unique_ptr<QPrintDialog> makePrintDialog(QPrinter& printer, QWidget* parent, const PrintToFile& toFile)
{
    // The dialog works on the caller's printer, which must outlive it.
    auto dialog = std::make_unique<QPrintDialog>(&printer, parent ? parent : QApplication::activeWindow());
    followSessionLocale(*dialog);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, toFile.allowed);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, toFile.currentPage);
    // Without a bound Qt's range fields accept up to 9999 pages.
    if (toFile.pageCount > 0)
        dialog->setMinMax(1, toFile.pageCount);
    // The file target starts from the report's file name; a printer stays the first choice
    // (naming the file on the printer itself would preselect printing to the file).
    if (toFile.allowed && !toFile.defaultFileName.isEmpty() && printer.outputFileName().isEmpty()) {
        // Finds the field by its object name; a dialog without such a child keeps its own
        // suggestion.
        if (auto* target = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
            target->setText(toFile.defaultFileName);
    }
    return dialog;
}

bool QtModalSeams::askPrinter(QPrinter& printer, QWidget* parent, const PrintToFile& toFile)
{
    const auto dialog = makePrintDialog(printer, parent, toFile);
    return dialog->exec() == QDialog::Accepted;
}

std::unique_ptr<QFileDialog> makeSaveFileDialog(QWidget* parent, const QString& caption, const QString& dir,
                                                const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, dir, filter);
    // The proxy model set below works only in Qt's own dialog, so the native one is ruled out
    // first.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Accepts a name that does not exist yet, as saving needs.
    dialog->setFileMode(QFileDialog::AnyFile);
    followSessionLocale(*dialog);
    auto* localised = new LocalisedFilesProxy(dialog.get());
    // Has to come after followSessionLocale, which gives the dialog the locale copied here.
    localised->setLocale(dialog->locale());
    dialog->setProxyModel(localised);
    return dialog;
}

QString QtModalSeams::askSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    const ReactivateAfterwards reactivate;
    // Ownership leaves the unique_ptr because the parent may delete the dialog during exec(); the
    // QPointer then turns null and an empty name is returned.
    QPointer<QFileDialog> dialog = makeSaveFileDialog(parent ? parent : reactivate.window(), caption, dir, filter).release();
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QStringList files = dialog->selectedFiles();
    delete dialog.data();
    // A cancelled dialog can still have a selection, so the answer counts as well; an empty string
    // means no file was chosen.
    return chosen && !files.isEmpty() ? files.first() : QString();
}

void QtModalSeams::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString QtModalSeams::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void QtModalSeams::beep()
{
    QApplication::beep();
}

void QtModalSeams::setWaitCursor(bool on)
{
    // Qt keeps override cursors on a stack, so two calls with true need two with false. A false
    // with nothing on the stack does nothing.
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

WaitCursor::WaitCursor()
{
    seams().setWaitCursor(true);
}

WaitCursor::~WaitCursor()
{
    // A destructor must not let an exception out, as that would end the program, and replaced
    // seams may throw.
    try {
        seams().setWaitCursor(false);
    } catch (...) {
    }
}

} // namespace valto::ui

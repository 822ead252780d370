/*
 * Answers modal requests without a user, from queues filled beforehand, and keeps a record of what
 * was asked. Messages, windows, printer and save questions each take the front entry of their own
 * queue and fall back to a fixed answer once it is empty. ScopedScriptedSeams puts such an object
 * in place for its own lifetime and then restores the seams it found.
 */
#include "platform/ui/ScriptedModalSeams.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace valto::ui {

// Forgets only what was seen: queued answers and actions, the clipboard text, the wait depth and
// the last print-to-file choice stay.
void ScriptedModalSeams::clearRecords()
{
    m_messages.clear();
    m_modalRuns.clear();
    m_clipboardWrites.clear();
    m_beeps = 0;
    m_printerRequests = 0;
    m_waitShown = 0;
}

MessageResult ScriptedModalSeams::message(MessageKind kind, const QString& title, const QString& text,
                                          MessageButtons buttons)
{
    m_messages.push_back({kind, title, text, buttons});
    if (!m_messageAnswers.empty()) {
        const MessageResult r = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return r;
    }
    return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
}

int ScriptedModalSeams::runModal(QWidget& window)
{
    m_modalRuns.push_back({QString::fromLatin1(window.metaObject()->className()), window.objectName()});
    if (m_modalActions.empty())
        return ModalRejected;
    // Taken off the queue before it runs, so an action that opens another modal window hands that
    // one the next entry.
    ModalAction action = std::move(m_modalActions.front());
    m_modalActions.pop_front();

    // The action may delete the window; once the guard is null, the reference must not be touched.
    QPointer<QWidget> guard(&window);
    resetModalResult(window);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    // Headless platforms may keep the window system's activation of an earlier showing and
    // never re-activate; make it the active window as a desktop would.
    if (!window.isActiveWindow())
        QApplication::setActiveWindow(&window);

    int result = action(window);
    if (!guard)
        return result;
    // A window the action ended itself reports the result it was ended with.
    if (!window.isVisible() && (qobject_cast<QDialog*>(&window) || hasModalResult(window)))
        result = modalResult(window);
    window.hide();
    QApplication::processEvents();
    return result;
}

bool ScriptedModalSeams::askPrinter(QPrinter&, QWidget*, const PrintToFile& toFile)
{
    ++m_printerRequests;
    // Kept even when the request is then declined.
    m_lastPrintToFile = toFile;
    if (m_printerAnswers.empty())
        return false;
    const bool r = m_printerAnswers.front();
    m_printerAnswers.pop_front();
    return r;
}

QString ScriptedModalSeams::askSaveFileName(QWidget*, const QString&, const QString&, const QString&)
{
    if (m_saveAnswers.empty())
        return {};
    QString r = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    return r;
}

void ScriptedModalSeams::setClipboardText(const QString& text)
{
    m_clipboardWrites.append(text);
    m_clipboard = text;
}

void ScriptedModalSeams::setWaitCursor(bool on)
{
    if (on) {
        // Depth follows nesting while the shown count only grows: on, on, off leaves 1 and 2. A
        // surplus off is ignored.
        ++m_waitDepth;
        ++m_waitShown;
    } else if (m_waitDepth > 0) {
        --m_waitDepth;
    }
}

ScopedScriptedSeams::ScopedScriptedSeams()
{
    auto seams = std::make_unique<ScriptedModalSeams>();
    // Ownership moves into setSeams, so this plain pointer is only for access.
    m_seams = seams.get();
    m_previous = setSeams(std::move(seams));
}

ScopedScriptedSeams::~ScopedScriptedSeams()
{
    // Nested scopes must end in reverse order, since each puts back what it found.
    setSeams(std::move(m_previous));
}

} // namespace valto::ui

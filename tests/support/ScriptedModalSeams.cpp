/*
 * Records what the module under test asks of the user, then answers from queues filled by the
 * test, first in, first out. Once a queue is empty the call falls back to the unattended base
 * class. ScopedScriptedSeams swaps such an object into the global slot and out again.
 */
#include "support/ScriptedModalSeams.h"

#include <QWidget>

namespace valto::ui {

// Queued answers, the last print-to-file offer and m_waitDepth stay. The depth is live state:
// zeroing it inside a wait would make the later release count for nothing.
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
    m_messages.push_back({kind, title, text, buttons, m_waitDepth});
    if (!m_messageAnswers.empty()) {
        const MessageResult r = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return r;
    }
    return UnattendedModalSeams::message(kind, title, text, buttons);
}

int ScriptedModalSeams::runModal(QWidget& window)
{
    // Recorded before the run, so a dialog opened from within another one is listed after it.
    m_modalRuns.push_back({QString::fromLatin1(window.metaObject()->className()), window.objectName()});
    return UnattendedModalSeams::runModal(window);
}

bool ScriptedModalSeams::askPrinter(QPrinter& printer, QWidget* parent, const PrintToFile& toFile)
{
    ++m_printerRequests;
    m_lastPrintToFile = toFile;
    if (m_printerAnswers.empty())
        return UnattendedModalSeams::askPrinter(printer, parent, toFile);
    // Taken off the queue before it is called, so a print request made inside the callback would
    // meet the next answer, not this one again.
    const auto choose = std::move(m_printerAnswers.front());
    m_printerAnswers.pop_front();
    return choose(printer);
}

QString ScriptedModalSeams::askSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter)
{
    if (m_saveAnswers.empty())
        return UnattendedModalSeams::askSaveFileName(parent, caption, dir, filter);
    QString r = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    return r;
}

void ScriptedModalSeams::setClipboardText(const QString& text)
{
    m_clipboardWrites.append(text);
    UnattendedModalSeams::setClipboardText(text);
}

void ScriptedModalSeams::setWaitCursor(bool on)
{
    // Calls nest: on, on, off leaves a depth of 1 and a shown count of 2. An off without a
    // matching on is ignored, so the depth never goes negative.
    if (on) {
        ++m_waitDepth;
        ++m_waitShown;
    } else if (m_waitDepth > 0) {
        --m_waitDepth;
    }
}

ScopedScriptedSeams::ScopedScriptedSeams()
{
    auto seams = std::make_unique<ScriptedModalSeams>();
    // The raw pointer is kept before ownership moves into the slot; afterwards the unique_ptr is
    // empty.
    m_seams = seams.get();
    m_previous = setSeams(std::move(seams));
}

ScopedScriptedSeams::~ScopedScriptedSeams()
{
    // Nested scopes must end in reverse order, which block scoping gives, or an outer one would be
    // put back too late.
    setSeams(std::move(m_previous));
}

} // namespace valto::ui

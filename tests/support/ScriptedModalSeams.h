#pragma once

#include "platform/ui/UnattendedModalSeams.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace valto::ui {

// Seams for tests: the unattended ones, plus scripted answers and a record of what the module
// showed. Without a scripted answer a message returns Ok, or No for Yes/No questions.
class ScriptedModalSeams : public UnattendedModalSeams {
public:
    struct Message {
        MessageKind kind;
        QString title;
        QString text;
        MessageButtons buttons;
        int waitCursorDepth = 0; // hourglasses held while it was shown
    };
    struct ModalRun {
        QString className;  // metaObject()->className()
        QString objectName;
    };

    // Answers.
    void answerMessage(MessageResult result) { m_messageAnswers.push_back(result); }
    void answerModal(int result) { queueModalAction([result](QWidget&) { return result; }); }
    void answerModal(ModalAction action) { queueModalAction(std::move(action)); }
    void answerPrinter(bool accept) { m_printerAnswers.push_back([accept](QPrinter&) { return accept; }); }
    // Answers as a user would: sets up the printer (range, file, copies) and accepts or not.
    void answerPrinter(std::function<bool(QPrinter&)> choose) { m_printerAnswers.push_back(std::move(choose)); }
    void answerSaveFileName(const QString& path) { m_saveAnswers.push_back(path); }

    // Records.
    const std::vector<Message>& messages() const { return m_messages; }
    const std::vector<ModalRun>& modalRuns() const { return m_modalRuns; }
    const QStringList& clipboardWrites() const { return m_clipboardWrites; }
    int beeps() const { return m_beeps; }
    int printerRequests() const { return m_printerRequests; }
    int waitCursorDepth() const { return m_waitDepth; }
    int waitCursorShown() const { return m_waitShown; }
    void clearRecords();

    MessageResult message(MessageKind kind, const QString& title, const QString& text,
                          MessageButtons buttons) override;
    int runModal(QWidget& window) override;
    bool askPrinter(QPrinter& printer, QWidget* parent, const PrintToFile& toFile) override;
    // What the last print dialog was asked to offer for printing to a file.
    const PrintToFile& lastPrintToFile() const { return m_lastPrintToFile; }
    QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    void setClipboardText(const QString& text) override;
    void beep() override { ++m_beeps; }
    void setWaitCursor(bool on) override;

private:
    std::deque<MessageResult> m_messageAnswers;
    std::deque<std::function<bool(QPrinter&)>> m_printerAnswers;
    std::deque<QString> m_saveAnswers;
    std::vector<Message> m_messages;
    std::vector<ModalRun> m_modalRuns;
    QStringList m_clipboardWrites;
    int m_beeps = 0;
    int m_printerRequests = 0;
    PrintToFile m_lastPrintToFile;
    int m_waitDepth = 0;
    int m_waitShown = 0;
};

// Installs scripted seams for a scope and puts the previous ones back afterwards.
class ScopedScriptedSeams {
public:
    ScopedScriptedSeams();
    ~ScopedScriptedSeams();
    ScopedScriptedSeams(const ScopedScriptedSeams&) = delete;
    ScopedScriptedSeams& operator=(const ScopedScriptedSeams&) = delete;

    ScriptedModalSeams& operator*() const { return *m_seams; }
    ScriptedModalSeams* operator->() const { return m_seams; }

private:
    ScriptedModalSeams* m_seams; // owned by the seams slot while installed
    std::unique_ptr<ModalSeams> m_previous;
};

} // namespace valto::ui

#pragma once

#include "platform/ui/ModalSeams.h"

#include <QString>

#include <deque>
#include <functional>

namespace valto::ui {

// Seams for runs without a user, such as the batch runner: nothing blocks or waits for an
// answer. A question takes its default answer (Ok, or No for Yes/No), printer and file
// dialogs are declined, the clipboard is kept in memory, and a window run modally is handed
// to the next queued action while it is shown.
class UnattendedModalSeams : public ModalSeams {
public:
    // Runs while the window is shown "modally"; returns the modal result. It may also end the
    // run with endModal, whose result then wins.
    using ModalAction = std::function<int(QWidget&)>;
    void queueModalAction(ModalAction action) { m_modalActions.push_back(std::move(action)); }

    MessageResult message(MessageKind kind, const QString& title, const QString& text,
                          MessageButtons buttons) override;
    // Shows the window (not modally), runs the next queued action, hides it again.
    // Without an action the window is not shown and the run is rejected.
    int runModal(QWidget& window) override;
    bool askPrinter(QPrinter& printer, QWidget* parent, const PrintToFile& toFile) override;
    QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    void setClipboardText(const QString& text) override { m_clipboard = text; }
    QString clipboardText() override { return m_clipboard; }
    void beep() override {}
    void setWaitCursor(bool) override {}

private:
    std::deque<ModalAction> m_modalActions;
    QString m_clipboard;
};

} // namespace valto::ui

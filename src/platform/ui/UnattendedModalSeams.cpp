#include "platform/ui/UnattendedModalSeams.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace valto::ui {

MessageResult UnattendedModalSeams::message(MessageKind, const QString&, const QString&, MessageButtons buttons)
{
    return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
}

int UnattendedModalSeams::runModal(QWidget& window)
{
    if (m_modalActions.empty())
        return ModalRejected;
    ModalAction action = std::move(m_modalActions.front());
    m_modalActions.pop_front();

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

bool UnattendedModalSeams::askPrinter(QPrinter&, QWidget*, const PrintToFile&)
{
    return false;
}

QString UnattendedModalSeams::askSaveFileName(QWidget*, const QString&, const QString&, const QString&)
{
    return {};
}

} // namespace valto::ui

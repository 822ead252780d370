#include "platform/ui/Application.h"

#include "platform/ui/Language.h"
#include "platform/ui/ModalSeams.h"

#include <QDebug>

namespace valto::ui {

namespace {
Application* g_instance = nullptr;

// Any exception object as one of ours, so the hook sees a message in every case.
// Returns false for the silent abort.
template <class Deliver>
void dispatch(std::exception_ptr error, Deliver&& deliver)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const valto::EAbort&) {
        return;
    } catch (const valto::Exception& e) {
        deliver(e);
    } catch (const std::exception& e) {
        deliver(valto::Exception(QString::fromUtf8(e.what())));
    } catch (...) {
        deliver(valto::Exception(QStringLiteral("Unknown error")));
    }
}
} // namespace

Application::Application(QObject* parent)
    : QObject(parent)
{
    if (g_instance)
        qWarning("valto::ui::Application: a second application object replaces the first");
    g_instance = this;
}

Application::~Application()
{
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        delete it->data();
    m_windows.clear();
    m_handle.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

Application* Application::instance()
{
    return g_instance;
}

void Application::adopt(QWidget* window)
{
    if (!window)
        return;
    for (const auto& w : m_windows)
        if (w == window)
            return;
    // Drop entries of windows already gone so the list does not grow across report runs.
    std::erase_if(m_windows, [](const QPointer<QWidget>& w) { return w.isNull(); });
    m_windows.emplace_back(window);
}

QList<QWidget*> Application::windows() const
{
    QList<QWidget*> alive;
    for (const auto& w : m_windows)
        if (w)
            alive.append(w.data());
    return alive;
}

void Application::ensureHandle()
{
    if (m_handle)
        return;
    m_handle = std::make_unique<QWidget>();
    m_handle->setObjectName(QStringLiteral("ApplicationHandle"));
    m_handle->setAttribute(Qt::WA_DontShowOnScreen);
}

void Application::setExceptionHook(ExceptionHook hook)
{
    m_hook = std::move(hook);
}

void Application::clearExceptionHook()
{
    m_hook = nullptr;
}

void Application::handleException(std::exception_ptr error) noexcept
{
    dispatch(error, [this](const valto::Exception& e) { deliver(e); });
}

void Application::handle(std::exception_ptr error) noexcept
{
    if (g_instance) {
        g_instance->handleException(error);
        return;
    }
    dispatch(error, [](const valto::Exception& e) { showDefaultErrorBox(e); });
}

void Application::deliver(const valto::Exception& error) noexcept
{
    if (!m_hook) {
        showDefaultErrorBox(error);
        return;
    }
    // Copy: the hook may replace itself (a second DBSync) while it runs.
    const ExceptionHook hook = m_hook;
    try {
        hook(error);
    } catch (...) {
        // The hook's own failure must not reach the event loop either; no second hook round.
        dispatch(std::current_exception(), [](const valto::Exception& e) { showDefaultErrorBox(e); });
    }
}

void Application::showDefaultErrorBox(const valto::Exception& error) noexcept
{
    try {
        seams().message(MessageKind::Error, standardDialogTexts().text(QStringLiteral("Error")),
                        error.message(), MessageButtons::Ok);
    } catch (...) {
        qWarning() << "valto: cannot show error box:" << error.message();
    }
}

} // namespace valto::ui

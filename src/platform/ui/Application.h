#pragma once

#include "platform/core/Exception.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace valto::ui {

// The module's own application object, separate from the host's QApplication: it owns the
// module's windows and holds the unhandled-exception hook. One instance per loaded module.
class Application : public QObject {
    Q_OBJECT
public:
    using ExceptionHook = std::function<void(const valto::Exception&)>;

    explicit Application(QObject* parent = nullptr);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // nullptr when no module is loaded.
    static Application* instance();

    // Takes ownership of a window: it is deleted with the application object unless it was
    // deleted earlier. Windows are freed last-adopted first.
    void adopt(QWidget* window);
    // Windows adopted and still alive, in adoption order.
    QList<QWidget*> windows() const;

    // The application object's hidden window, created on first demand only.
    void ensureHandle();
    bool hasHandle() const { return m_handle != nullptr; }
    QWidget* handleWindow() const { return m_handle.get(); }

    void setExceptionHook(ExceptionHook hook);
    void clearExceptionHook();
    bool hasExceptionHook() const { return static_cast<bool>(m_hook); }

    // The hook's entry: EAbort is dropped; a valto::Exception goes to the hook, or to the
    // default error box without one; other exceptions are wrapped with their what() text.
    // Never throws.
    void handleException(std::exception_ptr error) noexcept;

    // Routes to the current application object, or shows the default error box when the
    // module has none. Never throws.
    static void handle(std::exception_ptr error) noexcept;

    // The form library's default error box: error icon, OK, the message.
    static void showDefaultErrorBox(const valto::Exception& error) noexcept;

private:
    void deliver(const valto::Exception& error) noexcept;

    std::vector<QPointer<QWidget>> m_windows;
    std::unique_ptr<QWidget> m_handle;
    ExceptionHook m_hook;
};

} // namespace valto::ui

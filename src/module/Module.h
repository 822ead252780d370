#pragma once

#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "session/U_Datamodule_Library.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>
#include <utility>

struct ConnectionHandle;

namespace valto::module {

// Everything one loaded copy of the module holds between load and unload. The exported
// functions are thin wrappers around one instance; tests drive it directly.
//
// Construction is the library's load, destruction its unload. The module-wide references
// below are non-owning: the application object owns what they point to.
class Module {
public:
    Module();
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The three entry points. Errors propagate to the caller.
    void DBSync(ConnectionHandle* handle);
    void Ex_F_RMapeamentoExpedicaoSaida(bool modal);
    void LibExit();

    valto::ui::Application& application() { return *m_application; }
    bool tornDown() const { return m_tornDown; }

    // Module-wide references, created at load in this order and freed by LibExit in the same
    // order.
    QPointer<QWidget> F_PesquisaGlobal;
    QPointer<QWidget> F_PesquisaGlobal2;
    QPointer<QWidget> F_PesquisaGlobal5;
    QPointer<QWidget> F_PesquisaGlobal5Report;
    QPointer<QWidget> F_Erro;
    valto::session::TDataModule_Library* DataModule_Library = nullptr;
    // The window of the latest call of Ex_F_RMapeamentoExpedicaoSaida while it exists.
    QPointer<QWidget> F_RMapeamentoExpedicaoSaida;

    // Message of the clock check of the modal call.
    static QString clockWarningText();

private:
    std::unique_ptr<valto::ui::Application> m_application;
    bool m_tornDown = false;
};

// Hands an error of an entry point to the host's side: a C caller cannot receive a C++
// exception, so it is written to stderr and shown in the default error box (never to the hook:
// errors of the entry points are the host's). The silent abort shows nothing.
void reportErrorToHost(const char* entryPoint, std::exception_ptr error) noexcept;

// Runs an entry point for a C caller: nothing escapes.
template <class F>
void callFromHost(const char* entryPoint, F&& f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        reportErrorToHost(entryPoint, std::current_exception());
    }
}

} // namespace valto::module

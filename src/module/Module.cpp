#include "module/Module.h"

#include "errors/U_Erro.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "module/ClockCheck.h"
#include "module/ReportWindow.h"
#include "platform/core/DisplayFormat.h"
#include "platform/gridpack/GridPack.h"
#include "platform/ui/ModalSeams.h"
#include "session/SessionLookups.h"

#include <QApplication>

#include <cstdio>

namespace valto::module {

namespace {

// The module-wide references are process globals: one module at a time.
bool g_loaded = false;

// Clears a module-wide reference first, then frees what it held.
template <class T>
void release(QPointer<T>& reference)
{
    T* object = reference.data();
    reference.clear();
    delete object;
}

template <class T>
void release(T*& reference)
{
    T* object = reference;
    reference = nullptr;
    delete object;
}

} // namespace

Module::Module()
{
    if (g_loaded)
        throw valto::EInvalidArgument(QStringLiteral("The module is already loaded"));

    // 1. The grid layer's deferred start-up.
    valto::gridpack::initialize();

    m_application = std::make_unique<valto::ui::Application>();

    // 2. The module-wide instances, owned by the application object: the lookup dialogs, the
    //    error dialog, the data module; each is adopted as it joins. None opens a query.
    auto adoptAs = [this](QPointer<QWidget>& reference, QWidget* window) {
        m_application->adopt(window);
        reference = window;
    };
    adoptAs(F_PesquisaGlobal, new valto::lookup::TF_PesquisaGlobal());
    adoptAs(F_PesquisaGlobal2, new valto::lookup::TF_PesquisaGlobal2());
    adoptAs(F_PesquisaGlobal5, new valto::lookup::TF_PesquisaGlobal5());
    adoptAs(F_PesquisaGlobal5Report, new valto::lookup::TF_PesquisaGlobal5Report());
    auto* errorDialog = new valto::errors::TF_Erro();
    m_application->adopt(errorDialog);
    F_Erro = errorDialog;
    DataModule_Library = new valto::session::TDataModule_Library(m_application.get());

    // 3. The module's own short date format; the host's formats stay as they are.
    valto::formats().shortDateFormat = QStringLiteral("dd/mm/yyyy");

    g_loaded = true;
}

Module::~Module()
{
    if (valto::gridpack::initialized()) {
        // The grid layer refuses to be unloaded before its finalisation; say so and clean up.
        reportErrorToHost("unload",
                          std::make_exception_ptr(valto::Exception(valto::gridpack::kNeedFinalizeMessage)));
        valto::gridpack::finalize();
    }
    m_application->clearExceptionHook();
    if (QCoreApplication::instance()) {
        // Frees the windows still owned (non-modal report windows among them), then the
        // module-wide instances LibExit was not called to free.
        m_application.reset();
    } else {
        // The host's application object is gone: widgets can no longer be destroyed safely.
        (void)m_application.release();
    }
    DataModule_Library = nullptr;
    g_loaded = false;
}

QString Module::clockWarningText()
{
    return QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
}

void Module::DBSync(ConnectionHandle* handle)
{
    if (m_tornDown || !DataModule_Library)
        throw valto::EInvalidArgument(QStringLiteral("DBSync called after LibExit"));
    m_application->ensureHandle();
    if (auto* errorDialog = qobject_cast<valto::errors::TF_Erro*>(F_Erro.data()))
        errorDialog->bindAsExceptionHook(*m_application);
    DataModule_Library->takeOverHostConnection(handle);
    DataModule_Library->applySessionLanguage();
}

void Module::Ex_F_RMapeamentoExpedicaoSaida(bool modal)
{
    if (m_tornDown || !DataModule_Library)
        throw valto::EInvalidArgument(QStringLiteral("Ex_F_RMapeamentoExpedicaoSaida called after LibExit"));

    QWidget* window = createShippingMappingWindow();
    m_application->adopt(window);
    F_RMapeamentoExpedicaoSaida = window;

    // On an error here the window stays unshown and owned by the application object.
    const valto::DateTime server = valto::session::DataHoraServidor();
    const valto::DateTime local = valto::DateTime::now();

    if (!modal) {
        // Closing it destroys it; the ones still open are freed at unload.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return;
    }

    const std::unique_ptr<QWidget> owned(window);
    if (!clocksAgree(server, local)) {
        valto::ui::seams().message(valto::ui::MessageKind::Warning, QString(), clockWarningText(),
                                   valto::ui::MessageButtons::Ok);
        return;
    }
    valto::ui::seams().runModal(*window);
}

void Module::LibExit()
{
    release(F_PesquisaGlobal);
    release(F_PesquisaGlobal2);
    release(F_PesquisaGlobal5);
    release(F_PesquisaGlobal5Report);
    release(F_Erro);
    release(DataModule_Library);
    valto::gridpack::finalize();
    // The hook's target is gone with the error dialog.
    m_application->clearExceptionHook();
    m_tornDown = true;
}

void reportErrorToHost(const char* entryPoint, std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const valto::EAbort&) {
        return;
    } catch (const valto::Exception& e) {
        std::fprintf(stderr, "valto module: %s: %s: %s\n", entryPoint, qUtf8Printable(e.className()), e.what());
        std::fflush(stderr);
        if (QApplication::instance())
            valto::ui::Application::showDefaultErrorBox(e);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "valto module: %s: %s\n", entryPoint, e.what());
        std::fflush(stderr);
        if (QApplication::instance())
            valto::ui::Application::showDefaultErrorBox(valto::Exception(QString::fromUtf8(e.what())));
    } catch (...) {
        std::fprintf(stderr, "valto module: %s: unknown error\n", entryPoint);
        std::fflush(stderr);
    }
}

} // namespace valto::module

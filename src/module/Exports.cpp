// The library's boundary: load and unload, and the three functions the host calls by name.
#include "module/Module.h"
#include "platform/refserver/Server.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>

#if defined(__i386__)
// The host passes the first three arguments in EAX, EDX and ECX and nothing on the stack.
#define VALTO_ENTRY __attribute__((regparm(3)))
#else
#define VALTO_ENTRY
#endif
#define VALTO_EXPORT extern "C" __attribute__((visibility("default"))) VALTO_ENTRY

namespace {

valto::module::Module* g_module = nullptr;

valto::module::Module* loadedModule(const char* entryPoint)
{
    if (!g_module)
        valto::module::reportErrorToHost(
            entryPoint, std::make_exception_ptr(valto::Exception(QStringLiteral("The module is not loaded"))));
    return g_module;
}

} // namespace

// Process attach and detach; called from the library's last initialiser (see Load.cpp).
extern "C" __attribute__((visibility("hidden"))) void valtoModuleAttach()
{
    // Windows need the host's application object; without one the module stays unloaded and
    // every entry point says so.
    if (!QApplication::instance()) {
        std::fprintf(stderr, "valto module: load: the host has no QApplication; the module is not loaded\n");
        return;
    }
    valto::module::callFromHost("load", [] {
        // The database server this copy of the engine connects to when it connects by itself.
        valto::refserver::install();
        g_module = new valto::module::Module;
    });
}

extern "C" __attribute__((visibility("hidden"))) void valtoModuleDetach()
{
    valto::module::callFromHost("unload", [] {
        valto::module::Module* module = g_module;
        g_module = nullptr;
        delete module;
    });
}

VALTO_EXPORT void DBSync(std::uintptr_t /*unused*/, ConnectionHandle* handle, std::uintptr_t /*unused*/)
{
    if (auto* module = loadedModule("DBSync"))
        valto::module::callFromHost("DBSync", [&] { module->DBSync(handle); });
}

VALTO_EXPORT void Ex_F_RMapeamentoExpedicaoSaida(std::uintptr_t /*unused*/, std::uintptr_t modal)
{
    // The flag is an 8-bit Boolean: only the low byte of the register carries it.
    const bool isModal = (modal & 0xFFu) != 0;
    if (auto* module = loadedModule("Ex_F_RMapeamentoExpedicaoSaida"))
        valto::module::callFromHost("Ex_F_RMapeamentoExpedicaoSaida",
                                    [&] { module->Ex_F_RMapeamentoExpedicaoSaida(isModal); });
}

VALTO_EXPORT void LibExit()
{
    if (auto* module = loadedModule("LibExit"))
        valto::module::callFromHost("LibExit", [&] { module->LibExit(); });
}

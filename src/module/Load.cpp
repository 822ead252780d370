// Load runs after the module's static initialisation: this object is linked after every
// library of the module (see CMakeLists.txt), so its initialiser is the last one the dynamic
// loader runs, and its finaliser the first.
extern "C" void valtoModuleAttach();
extern "C" void valtoModuleDetach();

namespace {
__attribute__((constructor)) void attach()
{
    valtoModuleAttach();
}
__attribute__((destructor)) void detach()
{
    valtoModuleDetach();
}
} // namespace

#pragma once

#include <QString>

namespace valto {

// Folder of the running program (the host's executable, not the library): deployment files
// are looked for beside it.
QString executableDir();

} // namespace valto

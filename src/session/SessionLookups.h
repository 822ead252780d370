#pragma once

#include "platform/core/DateTime.h"

#include <QImage>
#include <QString>

#include <optional>

namespace valto::session {

// Short lookups shared by the module's windows; each runs one query on Data_Base and caches
// nothing.

// Company code of the database session; 0 when the session has none.
int EmpresaAtual();
// Display name of a company: "<Todas>" for 0 or less (no query), empty when there is no such
// company, otherwise the name with only a..z upper-cased.
QString NomeEmpresa(double codigo_empresa);
// Logo of the session's company; nothing on any problem. Never throws.
std::optional<QImage> LogotipoEmpresa();
// The database server's current date and time.
valto::DateTime DataHoraServidor();

// Upper-cases the unaccented letters a..z only.
QString upperAsciiOnly(const QString& text);

} // namespace valto::session

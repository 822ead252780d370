#pragma once

#include <QStringList>

// The report's master and detail statements as the window sent them when each classification
// group re-read its own list: the reference the production statements must equal on the test
// plants (same master rows; the same sides wherever this detail lists a group completely).
namespace valto::shipping_mapping::reference {

QStringList literalRelatorioSql();
QStringList literalRelatorioItemSql();

} // namespace valto::shipping_mapping::reference

#pragma once

#include <QString>
#include <QStringList>

namespace valto::db {

// Value of the first "name=value" line whose name (trimmed) matches `name` without regard to
// case; empty when there is none. A line without '=' is a name with an empty value.
QString paramLineValue(const QStringList& lines, const QString& name);

} // namespace valto::db

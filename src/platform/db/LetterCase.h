#pragma once

#include <QString>
#include <QStringView>

namespace valto::db {

// Letter case as the servers' UPPER and LOWER map it: each character on its own, by Unicode's
// simple case mapping, so accented letters change and the length stays ("ß" and "ﬁ" have no
// single-letter capital and stay). PostgreSQL maps so under a UTF-8 LC_CTYPE, Oracle too;
// QString::toUpper would write "SS" for "ß".
QString upperLetters(QStringView text);
QString lowerLetters(QStringView text);

} // namespace valto::db

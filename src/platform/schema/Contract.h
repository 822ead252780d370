#pragma once

// What both servers offer their callers beyond the tables: the role, accounts, staged
// inconsistencies.

#include "platform/core/DateTime.h"

#include <QList>
#include <QString>

namespace valto::schema {

// The role every query of the module needs (granted to every account).
inline constexpr const char* kRoleName = "VALTO_USER";

struct Account {
    QString userName;
    QString password;
    QList<int> companies;   // what valto.empresas_permitidas shows this account
};

// A row staged on the server that the next grava_inconsistencia records in the calling
// session: there is no posting engine here, so whatever is staged is what a failure records.
struct Inconsistency {
    int company = 0;
    DateTime date;
    qint64 key = 0;
    QString kind;          // ESPECIE
    QString document;      // DOCUMENTO
    QString description;   // DESCRICAO_ERRO
};

} // namespace valto::schema

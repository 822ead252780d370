#pragma once

#include "platform/core/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Driver.h"
#include "platform/db/SqliteDriver.h"
#include "platform/ui/Application.h"
#include "support/ScriptedModalSeams.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

// A small plant on the alias every lookup queries, scripted seams, and an application object
// whose exception hook records what the module's error dialog would show.
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("lookup.db"));
        sqlite3* raw = nullptr;
        sqlite3_open(path.toUtf8().constData(), &raw);
        const char* ddl =
            "create table valto_pcp__linha (id integer, descricao varchar2(60), ativo integer, inicio date);"
            "insert into valto_pcp__linha values (1, 'Abate', 1, 45352), (2, 'Desossa', 1, 45353),"
            " (3, 'Linha d''Oeste', 0, 45352.5), (4, 'Quarteio', 0, null), (5, 'Miudos', 1, 45400);";
        ASSERT_EQ(sqlite3_exec(raw, ddl, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        valto::db::driver::addSchemas({QStringLiteral("VALTO_PCP")});   // as the server declares it
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setParams({QStringLiteral("SERVER NAME=") + path});
        db.open();
        app.setExceptionHook([this](const valto::Exception& e) { errors << e.message(); });
    }

    // Runs one modal showing of a lookup with the given action.
    template <class F>
    void onShow(F&& action)
    {
        seams->answerModal([a = std::forward<F>(action)](QWidget& w) mutable {
            a(w);
            return valto::ui::ModalRejected;
        });
    }

    QTemporaryDir dir;
    QString path;
    valto::db::Database db;
    valto::ui::Application app;
    valto::ui::ScopedScriptedSeams seams;
    QStringList errors;
};

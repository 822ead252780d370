/*
 * Gives each test its own server, an open connection with the role set, and an error dialog hooked
 * into an application object. The constructor's order is fixed: the connection takes its
 * parameters from the server, the role statement needs the open connection, and the dialog is
 * hooked last.
 */
#pragma once

// A reference server reached under the module's alias, with scripted seams and the module's
// application object whose hook is the error dialog.
#include "errors/U_Erro.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/refserver/Server.h"
#include "support/TestServer.h"
#include "platform/ui/Application.h"
#include "support/ScriptedModalSeams.h"
#include "session/U_Datamodule_Library.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>

namespace valto::testing {

class ErrorRoad : public ::testing::Test {
protected:
    ErrorRoad()
    {
        valto::refserver::install();
        server = std::make_unique<valto::refserver::TestServer>();
        db = std::make_unique<valto::db::Database>();
        // Queries name only the alias, so the connection must carry it before the first statement
        // runs.
        db->setDatabaseName(valto::session::kDatabaseAlias);
        db->setParams(server->connectionParams());
        db->open();
        run(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + server->rolePassword());
        dialog = std::make_unique<valto::errors::TF_Erro>();
        dialog->bindAsExceptionHook(application);
    }

    ~ErrorRoad() override
    {
        dialog.reset();
        // No event loop runs here, so posted deletions are carried out by hand while the database
        // and server still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void run(const QString& sql) const
    {
        valto::db::Query q(valto::session::kDatabaseAlias);
        q.setSql(sql);
        q.execSql();
    }

    int recordedInconsistencies() const
    {
        valto::db::Query q(valto::session::kDatabaseAlias);
        q.setSql(QStringLiteral("select count(*) n from valto_fis.inconsistencia_contabilizacao"));
        q.open();
        return static_cast<int>(q.fieldByName(QStringLiteral("n")).asInteger());
    }

    // An error reaching the application object from a window's handler.
    template <class E>
    void raise(const E& error)
    {
        // The template keeps the error's own type; a base class parameter would slice an
        // EDatabaseError down to its base.
        application.handleException(std::make_exception_ptr(error));
    }

    // Members are destroyed in reverse order, so the connection goes before the server and the
    // seams go last.
    valto::ui::ScopedScriptedSeams seams;
    valto::ui::Application application;
    std::unique_ptr<valto::refserver::TestServer> server;
    std::unique_ptr<valto::db::Database> db;
    std::unique_ptr<valto::errors::TF_Erro> dialog;
};

} // namespace valto::testing

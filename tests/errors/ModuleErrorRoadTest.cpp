// The whole road of an error: a database failure inside the shipping report's run, raised in
// a button handler of the module's own window, ends in the error dialog with the server's
// wording; after LibExit nothing is routed to the dialog any more.
#include "errors/U_Erro.h"
#include "module/Module.h"
#include "support/ScriptedModalSeams.h"
#include "session/ReferenceFixture.h"

#include <QAbstractButton>
#include <QPointer>

#include <gtest/gtest.h>
#include <sqlite3.h>

using valto::module::Module;
using valto::testing::ReferenceFixture;

namespace {

TEST(ModuleErrorRoad, AFailingReportRunEndsInTheErrorDialog)
{
    ReferenceFixture server;
    auto host = server.openHost(1);
    valto::ui::ScopedScriptedSeams seams;
    Module module;
    module.DBSync(host->handle());

    QString shownWording;
    QString technical;
    seams->answerModal([&](QWidget& window) {
        // The table the master query reads disappears under the running window.
        sqlite3* raw = nullptr;
        sqlite3_open(server.databasePath.toUtf8().constData(), &raw);
        sqlite3_exec(raw, "drop table valto_pec__registro_abate", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        seams->answerModal([&](QWidget& dialog) {
            auto& erro = static_cast<valto::errors::TF_Erro&>(dialog);
            shownWording = erro.memoText();
            technical = erro.sMensagemTecnica;
            return valto::ui::ModalAccepted;
        });
        auto* visualiza = window.findChild<QAbstractButton*>(QStringLiteral("B_Visualiza"));
        EXPECT_NE(visualiza, nullptr);
        if (visualiza)
            visualiza->click();
        return valto::ui::ModalAccepted;
    });
    module.Ex_F_RMapeamentoExpedicaoSaida(true);

    ASSERT_EQ(seams->modalRuns().size(), 2u);
    EXPECT_EQ(seams->modalRuns()[0].objectName, QStringLiteral("F_RMapeamentoExpedicaoSaida"));
    EXPECT_EQ(seams->modalRuns()[1].objectName, QStringLiteral("F_Erro"));
    EXPECT_TRUE(technical.contains(QStringLiteral("registro_abate"), Qt::CaseInsensitive)) << technical.toStdString();
    EXPECT_FALSE(shownWording.isEmpty());
    EXPECT_TRUE(seams->messages().empty());

    // Torn down: the dialog is gone and an error now gets the default box.
    QPointer<QWidget> dialog = module.F_Erro;
    module.LibExit();
    EXPECT_TRUE(dialog.isNull());
    seams->clearRecords();
    module.application().handleException(
        std::make_exception_ptr(valto::EDatabaseError(QStringLiteral("ORA-00942: table or view does not exist"))));
    EXPECT_TRUE(seams->modalRuns().empty());
    ASSERT_EQ(seams->messages().size(), 1u);
    EXPECT_EQ(seams->messages()[0].text, QStringLiteral("ORA-00942: table or view does not exist"));
}

} // namespace

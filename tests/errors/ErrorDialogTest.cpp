/*
 * Checks the road from a raised error to the text the user reads and can copy. The plain text
 * helpers are run over tables of input and expected output. The dialog tests raise an error
 * through the fixture and then compare the recorded windows, message boxes and clipboard writes
 * with the texts the dialog keeps. Where a test scripts the dialog's answer it does so before
 * raising, because the modal run starts and ends inside the raise. Code inside such an answer sees
 * the dialog while it is up; code after the raise sees what it left behind.
 */
#include "ErrorRoadFixture.h"

#include "errors/U_Erro.h"
#include "framework/C_Global_Form5.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

using valto::errors::maskSecrets;
using valto::errors::technicalInformation;
using valto::errors::TF_Erro;
using valto::errors::toCrLf;
using valto::errors::withoutRawLines;
using valto::testing::ErrorRoad;

namespace {

TEST(ErrorTexts, LineBreaksBecomeCrLf)
{
    // A lone LF, a lone CR and a CR LF pair each count as one break. In "\r\r\n\n" that makes CR,
    // then the pair, then LF: three breaks. Converting character by character would give four.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\n\r\nb\r", "a\r\n\r\nb\r\n"},
        {"\r\r\n\n", "\r\n\r\n\r\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toCrLf(c.in), c.out) << c.in.toStdString();
}

TEST(ErrorTexts, TechnicalInformationHasFivePartsEachEndedByCrLf)
{
    // The five parts are the first heading, the shown text, an empty part, the second heading and
    // the technical text. The empty part is what puts two breaks in a row after the shown text.
    EXPECT_EQ(technicalInformation("Tabela inexistente.", "ORA-00942: table or view does not exist"),
              QStringLiteral("****** Mensagem Exibida ******\r\nTabela inexistente.\r\n\r\n"
                             "****** Mensagem Técnica ******\r\nORA-00942: table or view does not exist\r\n"));
    // The shown text is taken as it is: its own trailing break is not trimmed.
    EXPECT_EQ(technicalInformation("linha\r\n", "x"),
              QStringLiteral("****** Mensagem Exibida ******\r\nlinha\r\n\r\n\r\n****** Mensagem Técnica ******\r\nx\r\n"));
}

TEST(ErrorTexts, SecretsAreMasked)
{
    // The mask is eight asterisks whatever the length of the value, so it does not tell how long
    // the secret was. A double-quoted value is taken whole: the semicolon and the doubled quote in
    // "Se;gr""edo" do not end it, and the x behind it stays. An unquoted value ends at the
    // semicolon. The word password with no equals sign after it is left alone.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"SET ROLE VALTO_USER IDENTIFIED BY X9KQ2", "SET ROLE VALTO_USER IDENTIFIED BY ********"},
        {"set role r identified   by \"Se;gr\"\"edo\" x", "set role r identified   by ******** x"},
        {"ORA-01979 at: SET ROLE R IDENTIFIED BY abc;\nnext", "ORA-01979 at: SET ROLE R IDENTIFIED BY ********;\nnext"},
        {"USER NAME=VALTO;PASSWORD=s3cr3t;SERVER NAME=x", "USER NAME=VALTO;PASSWORD=********;SERVER NAME=x"},
        {"pwd = 'a b' end", "pwd = ******** end"},
        {"the password was wrong", "the password was wrong"},
        {"ORA-00942: table or view does not exist", "ORA-00942: table or view does not exist"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskSecrets(c.in), c.out) << c.in.toStdString();
}

TEST_F(ErrorRoad, DatabaseErrorShowsTheServersWordingAndKeepsTheRawText)
{
    QString shown;
    // The cast is unchecked, so it relies on the error dialog being the window that runs. The
    // window's name is compared only after the raise has returned.
    seams->answerModal([&](QWidget& w) {
        shown = static_cast<TF_Erro&>(w).memoText();
        return valto::ui::ModalAccepted;
    });
    raise(valto::EDatabaseError(QStringLiteral("ORA-00942: table or view does not exist")));

    ASSERT_EQ(seams->modalRuns().size(), 1u);
    EXPECT_EQ(seams->modalRuns()[0].objectName, QStringLiteral("F_Erro"));
    EXPECT_EQ(shown, QStringLiteral("Tabela ou visão inexistente."));
    // The screen gets the wording, while the technical text keeps the message exactly as it was
    // raised.
    EXPECT_EQ(dialog->sMensagemTecnica, QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_TRUE(seams->messages().empty());
}

TEST_F(ErrorRoad, WordingLineBreaksAreShownAsCrLf)
{
    seams->answerModal(valto::ui::ModalAccepted);
    // Raised as a plain Exception, the first raw line stays in the wording and the second does not
    // appear. The next test raises an EDatabaseError, and there the raw line is taken out of the
    // wording.
    raise(valto::Exception(QStringLiteral("something odd\nsecond line")));
    // The server answers with a lone LF after its first line.
    EXPECT_EQ(dialog->memoText(), QStringLiteral("Erro não previsto pelo sistema:\r\nsomething odd"));
}

TEST_F(ErrorRoad, AServerTextTheServerCannotWordStaysInTheTechnicalInformation)
{
    seams->answerModal(valto::ui::ModalAccepted);
    raise(valto::EDatabaseError(QStringLiteral("disk I/O error\nwhile reading page 7")));
    EXPECT_EQ(dialog->memoText(), QStringLiteral("Erro não previsto pelo sistema."));
    // The handler is called directly after the dialog has closed, so it has to work from the texts
    // the dialog still holds.
    dialog->Copiarinformaestcnicas1Click(nullptr);
    ASSERT_FALSE(seams->clipboardWrites().isEmpty());
    // The LF inside the raw text is copied unchanged. Only the shown text is turned into CR LF;
    // the technical text just gets a CR LF at its end.
    EXPECT_TRUE(seams->clipboardWrites().last().endsWith(QStringLiteral("disk I/O error\nwhile reading page 7\r\n")));
}

TEST(ErrorWording, RawLinesAreDroppedFromTheWording)
{
    // Whole lines are compared, not parts of them. In the first case the second line of the
    // wording equals the first raw line and goes, and the colon left at the end becomes a full
    // stop. In the third case "saldo insuficiente" is only a part of the raw line behind its ORA
    // prefix, so it stays. If dropping would leave no text, the wording is kept.
    const struct {
        const char* wording;
        const char* raw;
        const char* shown;
    } cases[] = {
        {"Erro não previsto pelo sistema:\r\ndisk I/O error", "disk I/O error\nmore", "Erro não previsto pelo sistema."},
        {"Tabela ou visão inexistente.", "ORA-00942: table or view does not exist", "Tabela ou visão inexistente."},
        {"saldo insuficiente", "ORA-20001: saldo insuficiente", "saldo insuficiente"},
        {"database is locked", "database is locked", "database is locked"}, // nothing else to show
        {"Linha 1\r\nx\r\nLinha 3", "x", "Linha 1\r\nLinha 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutRawLines(QString::fromUtf8(c.wording), QString::fromUtf8(c.raw)), QString::fromUtf8(c.shown))
            << c.wording;
}

TEST_F(ErrorRoad, TheAccountingTagIsMatchedCaseSensitively)
{
    // A recorded row is needed for the review window to open. With the same tagged error and no
    // row, the next test ends in F_Erro.
    server->stageInconsistency({1, valto::DateTime(45356.0), 7, QStringLiteral("NF"), QStringLiteral("DOC-7"),
                                QStringLiteral("Conta sem contrapartida")});
    seams->answerModal(valto::ui::ModalAccepted);
    raise(valto::EDatabaseError(QStringLiteral("ORA-20100: falha na contabilização (CTB_ONLINE) do lote 12")));
    ASSERT_EQ(seams->modalRuns().size(), 1u);
    EXPECT_EQ(seams->modalRuns()[0].objectName, QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));

    seams->answerModal(valto::ui::ModalAccepted);
    raise(valto::EDatabaseError(QStringLiteral("ORA-20100: falha ctb_online do lote 12")));
    ASSERT_EQ(seams->modalRuns().size(), 2u);
    EXPECT_EQ(seams->modalRuns()[1].objectName, QStringLiteral("F_Erro"));
    // The wording is the raised message without its ORA-20100 prefix.
    EXPECT_EQ(dialog->memoText(), QStringLiteral("falha ctb_online do lote 12"));
}

TEST_F(ErrorRoad, AnAccountingErrorWithNothingToReviewIsShownAsItIs)
{
    seams->answerModal(valto::ui::ModalAccepted);
    raise(valto::EDatabaseError(QStringLiteral("ORA-20100: falha na contabilização (CTB_ONLINE) do lote 12")));
    ASSERT_EQ(seams->modalRuns().size(), 1u);
    EXPECT_EQ(seams->modalRuns()[0].objectName, QStringLiteral("F_Erro"));
    EXPECT_EQ(dialog->memoText(), QStringLiteral("falha na contabilização (CTB_ONLINE) do lote 12"));
    // The prefix is gone from the memo but kept in the technical text, so the error number is
    // still there to be copied.
    EXPECT_EQ(dialog->sMensagemTecnica, QStringLiteral("ORA-20100: falha na contabilização (CTB_ONLINE) do lote 12"));
}

TEST_F(ErrorRoad, AnErrorArrivingWhileTheDialogIsUpLeavesThePairOnScreenIntact)
{
    // The second error is raised from inside the first one's modal run, so the dialog is already
    // in use. The copy is triggered after that second error: had it overwritten either stored
    // text, the clipboard would show a mixed pair.
    seams->answerModal([this](QWidget& w) {
        raise(valto::EDatabaseError(QStringLiteral("ORA-01017: invalid username/password; logon denied")));
        static_cast<TF_Erro&>(w).Copiarinformaestcnicas1->trigger();
        return valto::ui::ModalAccepted;
    });
    raise(valto::EDatabaseError(QStringLiteral("ORA-00942: table or view does not exist")));

    // The second error got a box of its own; the copy still pairs the first error's wording
    // with its own technical text.
    ASSERT_EQ(seams->messages().size(), 1u);
    // The box shows the second error's raw message; it does not go through the wording that the
    // dialog uses.
    EXPECT_EQ(seams->messages()[0].text, QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    ASSERT_EQ(seams->clipboardWrites().size(), 1);
    EXPECT_EQ(seams->clipboardWrites()[0],
              technicalInformation(QStringLiteral("Tabela ou visão inexistente."),
                                   QStringLiteral("ORA-00942: table or view does not exist")));
}

TEST_F(ErrorRoad, SilentAbortShowsNothing)
{
    raise(valto::EAbort());
    EXPECT_TRUE(seams->modalRuns().empty());
    EXPECT_TRUE(seams->messages().empty());
    // An abort also leaves the technical text untouched, so a later copy cannot pick up anything
    // from it.
    EXPECT_TRUE(dialog->sMensagemTecnica.isEmpty());
}

TEST_F(ErrorRoad, EnterClosesTheDialogWithOk)
{
    bool closedByEnter = false;
    seams->answerModal([&](QWidget& w) {
        auto& d = static_cast<TF_Erro&>(w);
        // A key shortcut fires only in an active window, so the key must wait for activation.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        // The focus is put in the memo on purpose: a text widget handles Enter itself, and here
        // the key has to close the dialog instead.
        d.Memo1->setFocus();
        QTest::keyClick(d.Memo1, Qt::Key_Return);
        // Read inside the answer, before it returns, so that the closing can only come from the
        // key press.
        closedByEnter = !d.isVisible() && d.result() == QDialog::Accepted;
        return valto::ui::ModalRejected; // overridden by the dialog's own result
    });
    raise(valto::EDatabaseError(QStringLiteral("ORA-00001: unique constraint violated")));
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(dialog->Memo1->toPlainText(), QStringLiteral("Registro já cadastrado. Verifique os dados informados."));
}

TEST_F(ErrorRoad, CopyingAnEmptyWordingGivesThreeCrLfInARow)
{
    // The pattern is only a part of the message raised below, and its wording is empty. An empty
    // wording has to be shown as it is.
    server->exec(QStringLiteral("insert into valto__mensagem_erro (padrao, mensagem) values ('XYZZY-42', '')"));
    seams->answerModal([](QWidget& w) {
        auto& d = static_cast<TF_Erro&>(w);
        d.Copiarinformaestcnicas1->trigger();
        EXPECT_TRUE(d.isVisible()); // copying leaves the dialog open
        return valto::ui::ModalAccepted;
    });
    raise(valto::Exception(QStringLiteral("XYZZY-42 falhou")));
    ASSERT_EQ(seams->clipboardWrites().size(), 1);
    // The first CR LF ends the heading, the second ends the empty wording and the third is the
    // empty part before the next heading.
    EXPECT_EQ(seams->clipboardWrites()[0],
              QStringLiteral("****** Mensagem Exibida ******\r\n\r\n\r\n****** Mensagem Técnica ******\r\nXYZZY-42 falhou\r\n"));
}

TEST_F(ErrorRoad, SecretsInTheRawErrorReachNeitherScreenNorClipboard)
{
    const QString secret = QStringLiteral("QX7ZP0");
    seams->answerModal([](QWidget& w) {
        static_cast<TF_Erro&>(w).Copiarinformaestcnicas1->trigger();
        return valto::ui::ModalAccepted;
    });
    // The statement with the password sits inside the server's message, so the same text would
    // reach the memo as wording and the clipboard as technical text. Both ways have to be masked.
    raise(valto::EDatabaseError(QStringLiteral("ORA-20001: Falha ao executar SET ROLE VALTO_USER IDENTIFIED BY ")
                                + secret));
    ASSERT_EQ(seams->clipboardWrites().size(), 1);
    EXPECT_FALSE(seams->clipboardWrites()[0].contains(secret));
    EXPECT_FALSE(dialog->memoText().contains(secret));
    // Finding the masked statement shows that the text did reach the memo, so the missing secret
    // is not due to an empty or different wording.
    EXPECT_TRUE(dialog->memoText().contains(QStringLiteral("IDENTIFIED BY ********")));
}

TEST_F(ErrorRoad, ALostServerIsSaidInTheDialogNamingTheServer)
{
    // The connection drops and cannot be made again: the server that words errors is gone too.
    db->close();
    // The path does not exist, so the attempt to connect again for the wording fails as well.
    db->setParams({QStringLiteral("SERVER NAME=/nao/existe/valto.db"), QStringLiteral("USER NAME=VALTO_APP")});
    raise(valto::EDatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel")));

    EXPECT_TRUE(seams->messages().empty()) << "no raw box, neither for the error nor for the failed wording";
    ASSERT_EQ(seams->modalRuns().size(), 1u);
    // With no server to ask, the dialog builds the text itself and takes the name in brackets from
    // the SERVER NAME parameter.
    EXPECT_EQ(dialog->Memo1->toPlainText(),
              QStringLiteral("Sem comunicação com o servidor de banco de dados (/nao/existe/valto.db). Verifique se o "
                             "servidor está no ar e se a rede está disponível, e tente de novo."));
    // The technical text is the error that was raised, not the later failure to get a wording for
    // it.
    EXPECT_EQ(dialog->sMensagemTecnica, QStringLiteral("ORA-03113: end-of-file on communication channel"));

    // A PostgreSQL server is named with where it runs.
    db->setParams({QStringLiteral("SERVER NAME=valto"), QStringLiteral("HOST NAME=db.planta"),
                   QStringLiteral("PORT=5432")});
    // The text follows the parameters set at the time of the call, so nothing has to be opened
    // here. The name valto, host db.planta and port 5432 become "valto em db.planta:5432".
    EXPECT_TRUE(valto::errors::unreachableServerText().contains(QStringLiteral("(valto em db.planta:5432)")));
}

TEST_F(ErrorRoad, AfterTheDialogIsGoneErrorsGetTheDefaultBox)
{
    // Destroying the dialog must also take its hook out of the application object; otherwise the
    // next error would call into a destroyed window.
    dialog.reset();
    raise(valto::EDatabaseError(QStringLiteral("ORA-00942: table or view does not exist")));
    ASSERT_EQ(seams->messages().size(), 1u);
    EXPECT_EQ(seams->messages()[0].text, QStringLiteral("ORA-00942: table or view does not exist"));
}

TEST(ErrorDialogLook, LaidOutAsTheSuiteDrawsIt)
{
    // The layout needs neither a server nor a hook, so the dialog is built alone, without the
    // fixture.
    TF_Erro dialog;
    EXPECT_EQ(dialog.size(), QSize(479, 208));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.Memo1->geometry(), QRect(159, 71, 305, 90));
    EXPECT_TRUE(dialog.Memo1->isReadOnly());
    EXPECT_EQ(dialog.SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    EXPECT_EQ(dialog.SpeedButton1->text(), QStringLiteral("&OK"));
    // This shortcut is how Enter closes the dialog even when the memo has the focus.
    EXPECT_EQ(dialog.Fechar1->shortcut(), QKeySequence(Qt::Key_Return));
    // The picture is written only when the variable names a directory; an ordinary run leaves no
    // files behind.
    if (qEnvironmentVariableIsSet("VALTO_GRAB_DIR")) {
        dialog.Memo1->setPlainText(QStringLiteral("Tabela ou visão inexistente.\nVerifique os dados informados."));
        dialog.show();
        dialog.grab().save(qEnvironmentVariable("VALTO_GRAB_DIR") + QStringLiteral("/erro.png"));
    }
}

} // namespace

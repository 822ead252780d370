/*
 * Exercises the export of query rows to spreadsheets and of reports to PDF, by direct calls on the
 * print window and through the export dialog driven with clicks and keys. A fixture fills a small
 * database and puts scripted doubles in place of the desktop launcher and the modal windows, so an
 * answer has to be queued before the call that asks for it. The tests then read back the written
 * file, the recorded messages and the wait cursor count. Two spreadsheet routes are contrasted:
 * exportar_excel2 types a cell by its field, exportar_excel by what its text reads as.
 */
#include "framework/C_Print_Form5.h"
#include "framework/QueryWorkbook.h"
#include "framework/U_RelatorioExportar.h"
#include "platform/core/DisplayFormat.h"
#include "platform/core/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/sheet/Opener.h"
#include "support/ScriptedModalSeams.h"
#include "platform/core/DisplayFormat.h"
#include "support/SheetReader.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using valto::framework::TF_Print_Form5;
using valto::framework::TF_RelatorioExportar;
using valto::test::readSheet;
using valto::ui::MessageButtons;
using valto::ui::MessageKind;
using valto::ui::MessageResult;

namespace {

// The text tells the routes apart: exportar_excel2 ends with this question, while exportar_excel
// and exportar_pdf end with the plain kExported notice.
const QString kDone = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
const QString kWriteError =
    QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");
const QString kExported = QStringLiteral("Relatório exportado com sucesso");
const QString kOverwrite = QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");

// Finds the programs it was given (stand-in scripts); records what was looked for and what
// was handed to the desktop.
class FakeLauncher : public valto::sheet::Launcher {
public:
    QHash<QString, QString> programs;
    bool desktopWorks = false;
    QStringList calls;
    // The name is recorded before the lookup, so a program that is not found still counts as an
    // attempt; an unknown name gives an empty string.
    QString findProgram(const QString& program) override
    {
        calls << program;
        return programs.value(program);
    }
    bool openUrl(const QUrl& url) override
    {
        calls << QStringLiteral("desktop ") + url.toLocalFile();
        return desktopWorks;
    }
};

// A file that cannot be opened gives empty bytes, the same as an empty file, so callers compare
// against content they expect to find.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this one on failure; the calling test carries
// on. The file is closed on return, so a script written here can be run straight away.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Holds what the export tests share: a query open on three records, the print window under test
// and the doubles. The records are chosen for their edge cases: a code with leading zeros, nulls,
// a zero, a date with a time, and a text that looks like a date.
class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.setDatabaseName(QStringLiteral("EXPORT_TEST"));
        db.setParams({QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("e.db")), QStringLiteral("CREATE=TRUE")});
        exec(QStringLiteral("create table caixa (id integer, codigo varchar2(10), peso number(10,2), data date, "
                            "obs varchar2(20))"));
        // 45366 = 15/03/2024; 45366.25 = 15/03/2024 06:00.
        exec(QStringLiteral("insert into caixa values (1, '00123', 10.5, 45366, '15/03/2024'), "
                            "(2, 'A-7', null, null, null), (3, null, 0, 45366.25, 'Ação')"));
        // The bound on id lets reopenEmpty get an empty result from the same query and fields,
        // without deleting records.
        query.setSql(QStringLiteral("select id, codigo, peso, data, obs from caixa where id > :min order by id"));
        query.paramByName(QStringLiteral("min")).setValue(0, valto::db::FieldType::Integer);
        query.open();
        // Only PESO gets a label of its own, so the headers show both cases: "Peso (kg)" from the
        // label and plain field names for the others.
        query.fieldByName(QStringLiteral("PESO")).setDisplayLabel(QStringLiteral("Peso (kg)"));

        // setLauncher takes ownership; the raw pointer is kept only so that tests can script the
        // fake and read its calls. It is valid until TearDown puts the previous launcher back.
        launcher = new FakeLauncher;
        previousLauncher = valto::sheet::setLauncher(std::unique_ptr<valto::sheet::Launcher>(launcher));
        window.reset(TF_Print_Form5::create<TF_Print_Form5>());
    }
    void TearDown() override { valto::sheet::setLauncher(std::move(previousLauncher)); }

    void exec(const QString& sql)
    {
        valto::db::Query q(db.databaseName());
        q.setSql(sql);
        q.execSql();
    }
    // The ids run from 1 to 3, so a minimum of 99 matches nothing. The query is closed first so
    // that the new parameter value takes effect on reopening.
    void reopenEmpty()
    {
        query.close();
        query.paramByName(QStringLiteral("min")).setValue(99, valto::db::FieldType::Integer);
        query.open();
    }
    QStringList messageTexts() const
    {
        QStringList out;
        for (const auto& m : seams->messages())
            out << m.text;
        return out;
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // database whose file lies in it, and the window goes before the query and the seams it works
    // with.
    QTemporaryDir dir;
    valto::db::Database db;
    valto::db::Query query{QStringLiteral("EXPORT_TEST")};
    valto::ui::ScopedScriptedSeams seams;
    FakeLauncher* launcher = nullptr;
    std::unique_ptr<valto::sheet::Launcher> previousLauncher;
    std::unique_ptr<TF_Print_Form5> window;
};

// Each expected cell reads "type:value", with the number format after a date. No answer is queued
// for the closing question, and the empty call list shows that this counts as No.
TEST_F(Export, WorkbookHasTheLabelsAndTypedCells)
{
    const QString path = dir.filePath(QStringLiteral("caixas.xlsx"));
    window->exportar_excel2(query, path);

    const auto sheet = readSheet(path);
    EXPECT_EQ(sheet.sheets, QStringList{QStringLiteral("Relatório")});
    // Record 2 has five fields but two cells here: empty cells at the end of a row are absent from
    // the result, while the null code in record 3 shows as "" because filled cells follow it.
    // "00123" keeps its zeros because the field is a text.
    const QList<QStringList> expected = {
        {"str:ID", "str:CODIGO", "str:Peso (kg)", "str:DATA", "str:OBS"},
        {"int:1", "str:00123", "float:10.5", "date:2024-03-15T00:00:00 dd/mm/yyyy", "str:15/03/2024"},
        // Nulls of numbers and dates stay empty; a null text is empty text.
        {"int:2", "str:A-7"},
        {"int:3", "", "int:0", "date:2024-03-15T06:00:00 dd/mm/yyyy hh:mm:ss", "str:Ação"},
    };
    EXPECT_EQ(sheet.rows, expected);
    // Columns fit their longest text: "15/03/2024 06:00:00" + 2; "ID" keeps the default.
    EXPECT_NEAR(sheet.widths.value(QStringLiteral("D")).toDouble(), 21.71, 0.01);
    EXPECT_FALSE(sheet.widths.contains(QStringLiteral("A")));

    ASSERT_EQ(seams->messages().size(), 1u);
    const auto& asked = seams->messages().front();
    EXPECT_EQ(asked.kind, MessageKind::Question);
    EXPECT_EQ(asked.title, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(asked.text, kDone);
    EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
    EXPECT_TRUE(launcher->calls.isEmpty()) << "No opens nothing";
}

// With no records this route still writes the header row; exportar_excel writes nothing at all in
// that case.
TEST_F(Export, AnEmptyQueryGivesTheHeaderAlone)
{
    reopenEmpty();
    const QString path = dir.filePath(QStringLiteral("vazio.xlsx"));
    window->exportar_excel2(query, path);
    EXPECT_EQ(readSheet(path).rows,
              (QList<QStringList>{{"str:ID", "str:CODIGO", "str:Peso (kg)", "str:DATA", "str:OBS"}}));
}

// The opening runs on while the window stays usable; a suite that ends with an error (as one
// without a window does) gives way to the next, and the warning comes when none opened it.
TEST_F(Export, YesOpensTheWorkbookSuiteFirstThenDesktopThenWarns)
{
    // Builds an executable shell script in the temporary directory that ends with the wanted exit
    // code, so the tests need no office suite to play one that works or fails.
    auto standIn = [this](const char* name, const char* body) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeFile(path, QByteArray("#!/bin/sh\n") + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString opens = standIn("opens", "exit 0");
    const QString noWindow = standIn("no-window", "echo 'Unspecified Application Error' >&2; exit 1");
    // ways is how many steps of the fixed order libreoffice, soffice, desktop are expected to be
    // tried; warned tells whether the warning follows the closing question.
    struct Case {
        const char* name;
        QHash<QString, QString> programs;
        bool desktopWorks;
        int ways;
        bool warned;
    };
    // In "desktop default" soffice is not among the programs, yet it is looked up and recorded, so
    // there are 3 ways: libreoffice fails, soffice is not found, the desktop opens the file. The
    // last case also makes 3 calls, but there the desktop refuses too and the warning comes.
    const std::vector<Case> cases = {
        {"office suite", {{"libreoffice", opens}}, true, 1, false},
        {"suite without a window, soffice", {{"libreoffice", noWindow}, {"soffice", opens}}, true, 2, false},
        {"desktop default", {{"libreoffice", noWindow}}, true, 3, false},
        {"nothing opens it", {{"libreoffice", noWindow}, {"soffice", noWindow}}, false, 3, true},
    };
    // The same path serves all four cases, so from the second on the file already exists. The
    // message counts below show that exportar_excel2 replaces it without the overwrite question.
    const QString path = dir.filePath(QStringLiteral("abrir.xlsx"));
    for (const Case& c : cases) {
        seams->clearRecords();
        launcher->calls.clear();
        launcher->programs = c.programs;
        launcher->desktopWorks = c.desktopWorks;
        seams->answerMessage(MessageResult::Yes);
        window->exportar_excel2(query, path);
        // The opener is a child of the window and outlives the export call, which returns while
        // the program is still running. value(0) gives null instead of failing when there is none.
        auto* opener = window->findChildren<valto::sheet::SheetOpener*>().value(0);
        ASSERT_NE(opener, nullptr) << c.name;
        // wait only notices a signal that comes while it waits, so the spy has to be in place
        // before control returns to the event loop.
        QSignalSpy done(opener, &valto::sheet::SheetOpener::finished);
        ASSERT_TRUE(done.wait(120000)) << c.name;
        const QStringList all = {QStringLiteral("libreoffice"), QStringLiteral("soffice"),
                                 QStringLiteral("desktop ") + path};
        // The calls must equal the first ways entries of the list. With ways = 2, that is
        // libreoffice then soffice, and no call to the desktop.
        EXPECT_EQ(launcher->calls, all.mid(0, c.ways)) << c.name;
        ASSERT_EQ(seams->messages().size(), c.warned ? 2u : 1u) << c.name;
        if (c.warned) {
            const auto& w = seams->messages().back();
            EXPECT_EQ(w.kind, MessageKind::Warning);
            EXPECT_EQ(w.title, QStringLiteral(".:: Advertência ::."));
            EXPECT_EQ(w.text, QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                             "Verifique se algum destes softwares estão instalado!"));
        }
        EXPECT_TRUE(QFileInfo::exists(path)) << c.name;
        // Deferred deletions are not carried out by themselves between rounds here. Without this
        // flush the next round's value(0) could pick up the old opener and wait for a signal that
        // has already been sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the finished opener goes
    }
}

// The parent directory does not exist, so the file cannot be created. The last check makes sure
// that the export does not create that directory either.
TEST_F(Export, AWriteThatFailsShowsTheOneMessageAndLeavesNoFile)
{
    const QString missing = dir.filePath(QStringLiteral("falta/caixas.xlsx"));
    window->exportar_excel2(query, missing);
    ASSERT_EQ(seams->messages().size(), 1u);
    EXPECT_EQ(seams->messages().front().kind, MessageKind::Information);
    EXPECT_EQ(seams->messages().front().text, kWriteError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("falta"))));
}

// Past 2^53 a spreadsheet number loses digits: such a whole number is written as text.
TEST_F(Export, WholeNumbersBeyondWhatASpreadsheetHoldsKeepEveryDigit)
{
    // The pair n and t carries the same digits as number and as text in the first three records.
    // 9007199254740992 is 2^53, the last point up to which a double holds all whole numbers; one
    // more, on either side of zero, already needs text.
    exec(QStringLiteral("create table grande (n integer, t varchar2(30))"));
    exec(QStringLiteral("insert into grande values (9007199254740992, '9007199254740992'), "
                        "(9007199254740993, '9007199254740993'), (-9007199254740993, '-9007199254740993'), "
                        "(9223372036854775807, '99999999999999999999')"));
    valto::db::Query big(db.databaseName());
    // Sorting by rowid keeps the order of insertion that the expected rows rely on; sorting by n
    // would put the negative number first.
    big.setSql(QStringLiteral("select n, t from grande order by rowid"));
    big.open();
    const QString typed = dir.filePath(QStringLiteral("grande.xlsx"));
    window->exportar_excel2(big, typed);
    QList<QStringList> expected = {{"str:N", "str:T"},
                                   {"int:9007199254740992", "str:9007199254740992"},
                                   {"str:9007199254740993", "str:9007199254740993"},
                                   {"str:-9007199254740993", "str:-9007199254740993"},
                                   {"str:9223372036854775807", "str:99999999999999999999"}};
    EXPECT_EQ(readSheet(typed).rows, expected);
    // By text, a text that reads as a number is one, as long as it keeps every digit.
    const QString byText = dir.filePath(QStringLiteral("grande-texto.xlsx"));
    window->exportar_excel(big, byText, 0);
    // Only this cell differs between the routes: the text "9007199254740992" becomes a number
    // since a double holds it exactly. The longer or odd values next to it would lose digits and
    // stay text.
    expected[1][1] = QStringLiteral("int:9007199254740992");
    EXPECT_EQ(readSheet(byText).rows, expected);
}

// A text longer than a cell holds is neither cut nor lost in the one message about office
// programs: the user learns its field and record, and no file is written.
TEST_F(Export, ATextLongerThanACellHoldsNamesItsFieldAndRecord)
{
    // One record sits exactly at the limit of 32767 characters and the other one above it, so the
    // refusal has to name record 2, counted from 1, and the field by its display label.
    exec(QStringLiteral("create table longa (id integer, obs varchar2(40000))"));
    exec(QStringLiteral("insert into longa values (1, '%1'), (2, '%2')")
             .arg(QString(32767, QLatin1Char('a')), QString(32768, QLatin1Char('b'))));
    valto::db::Query longa(db.databaseName());
    longa.setSql(QStringLiteral("select id, obs from longa order by id"));
    longa.open();
    longa.fieldByName(QStringLiteral("OBS")).setDisplayLabel(QStringLiteral("Observação"));
    const QString path = dir.filePath(QStringLiteral("longa.xlsx"));
    window->exportar_excel2(longa, path);
    ASSERT_EQ(seams->messages().size(), 1u);
    EXPECT_EQ(seams->messages().front().kind, MessageKind::Information);
    EXPECT_EQ(seams->messages().front().text,
              QStringLiteral("Erro ao Gerar Arquivo! O campo \"Observação\" do registro 2 tem 32.768 caracteres, e uma "
                             "célula de planilha aceita no máximo 32.767. A planilha não foi gerada."));
    EXPECT_FALSE(QFileInfo::exists(path));
    // The same failure reaches the user differently: exportar_excel2 catches it and shows the
    // message, while exportar_excel lets the exception through to its caller.
    EXPECT_THROW(window->exportar_excel(longa, path, 0), valto::framework::ETextTooLong);
    EXPECT_FALSE(QFileInfo::exists(path));

    // At the limit the whole text goes in.
    longa.close();
    longa.setSql(QStringLiteral("select id, obs from longa where id = 1"));
    longa.open();
    seams->clearRecords();
    window->exportar_excel2(longa, path);
    // Row 0 is the header, so the text is in row 1, column 1. value() gives an empty string for a
    // cell that is not there, which turns a lost cell into a failed comparison.
    EXPECT_EQ(readSheet(path).rows.value(1).value(1), QStringLiteral("str:") + QString(32767, QLatin1Char('a')));
}

// A column limit of 0 means all columns. Compared with exportar_excel2, the code loses its zeros
// and the text "15/03/2024" in OBS turns into a real date.
TEST_F(Export, ByTextTypesEachValueByWhatItsTextReadsAs)
{
    const QString path = dir.filePath(QStringLiteral("texto.xlsx"));
    window->exportar_excel(query, path, 0);
    EXPECT_EQ(messageTexts(), QStringList{kExported});
    const auto sheet = readSheet(path);
    const QList<QStringList> expected = {
        {"str:ID", "str:CODIGO", "str:Peso (kg)", "str:DATA", "str:OBS"},
        // "00123" reads as a number, a text in the short date format as a date.
        {"int:1", "int:123", "float:10.5", "date:2024-03-15T00:00:00 dd/mm/yyyy", "date:2024-03-15T00:00:00 dd/mm/yyyy"},
        {"int:2", "str:A-7"},
        {"int:3", "", "int:0", "date:2024-03-15T06:00:00 dd/mm/yyyy hh:mm:ss", "str:Ação"},
    };
    EXPECT_EQ(sheet.rows, expected);
    // Header "Peso (kg)" (9) → 12; "15/03/2024" (10) → 20, which the later "15/03/2024 06:00:00"
    // (19) does not exceed; short columns keep the default.
    EXPECT_NEAR(sheet.widths.value(QStringLiteral("C")).toDouble(), 12.71, 0.01);
    EXPECT_NEAR(sheet.widths.value(QStringLiteral("D")).toDouble(), 20.71, 0.01);
    EXPECT_FALSE(sheet.widths.contains(QStringLiteral("A")));
    // The depth is back at 0 and the count of showings has risen, so the cursor was shown and also
    // taken away.
    EXPECT_EQ(seams->waitCursorDepth(), 0);
    EXPECT_GT(seams->waitCursorShown(), 0);
}

// A limit of 2 keeps the first two of the five columns, header included.
TEST_F(Export, ByTextLimitsTheColumnsAndWritesNoHeaderForNoRecords)
{
    const QString two = dir.filePath(QStringLiteral("duas.xlsx"));
    window->exportar_excel(query, two, 2);
    EXPECT_EQ(readSheet(two).rows.front(), (QStringList{"str:ID", "str:CODIGO"}));

    reopenEmpty();
    const QString empty = dir.filePath(QStringLiteral("vazio.xlsx"));
    window->exportar_excel(query, empty, 0);
    EXPECT_TRUE(readSheet(empty).rows.isEmpty());
}

// This route passes its errors on as exceptions and shows no message. The second call asks for 6
// columns of a query that has 5, which is refused rather than cut down to 5.
TEST_F(Export, ByTextErrorsGoOnWithTheCursorRestored)
{
    EXPECT_THROW(window->exportar_excel(query, dir.filePath(QStringLiteral("falta/x.xlsx")), 0), valto::Exception);
    EXPECT_THROW(window->exportar_excel(query, dir.filePath(QStringLiteral("x.xlsx")), 6), valto::Exception);
    EXPECT_EQ(seams->waitCursorDepth(), 0);
    EXPECT_TRUE(seams->messages().empty());
}

// Covers the decision exportar_excel's cells show, without a file: a text is tried as a number,
// then as a date, and is otherwise left alone. The default settings use a comma for decimals, so
// "-1,5" is -1.5.
TEST(ClassifyText, NumbersThenDatesThenText)
{
    const valto::FormatSettings f;
    struct Case {
        const char* text;
        valto::framework::TextCell::Kind kind;
        double value; // number, or days for a date
    };
    using K = valto::framework::TextCell::Kind;
    // Times are fractions of a day: 06:00 is 6/24, hence 45366.25. "31/02/2024" has the shape of a
    // date but is no day in the calendar, and "inf" and "nan", which number parsers often accept,
    // stay text. The 0 beside the text cases is not compared.
    const std::vector<Case> cases = {
        {"00123", K::Number, 123}, {"-1,5", K::Number, -1.5}, {" 7 ", K::Number, 7},
        {"1.234", K::Text, 0},     // '.' is the thousands mark: not a number, not a date
        {"15/03/2024", K::Date, 45366}, {"15/03/2024 06:00", K::Date, 45366.25},
        {"31/02/2024", K::Text, 0}, {"inf", K::Text, 0}, {"nan", K::Text, 0}, {"", K::Text, 0}, {"abc", K::Text, 0},
    };
    for (const Case& c : cases) {
        const auto cell = valto::framework::classifyText(QString::fromUtf8(c.text), f);
        EXPECT_EQ(cell.kind, c.kind) << c.text;
        if (c.kind == K::Number) {
            EXPECT_DOUBLE_EQ(cell.number, c.value) << c.text;
        } else if (c.kind == K::Date) {
            EXPECT_DOUBLE_EQ(cell.date.days(), c.value) << c.text;
        }
    }
}

// A one-page report for the PDF route.
struct SmallReport {
    valto::report::Report r;
    valto::report::MemoryPipeline p{{QStringLiteral("NOME")}, {{QStringLiteral("Carcaça 123A")}}};
    SmallReport()
    {
        // The report is given the address of its sibling p, so a SmallReport has to stay where it
        // was built.
        r.setPipeline(&p);
        r.pageHeader().setHeight(10).label(QStringLiteral("Mapeamento de Expedição"), {0, 0, 184, 0},
                                           valto::report::FontSpec::arial(14));
        r.detail().setHeight(5).data(QStringLiteral("NOME"), {0, 0, 60, 0}, valto::report::FontSpec::arial(8));
    }
};

// Blocks for up to two minutes until the program ends. Only standard output is returned; the exit
// code is written when a pointer is given.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(Export, PdfPassesTheCheckerAndReadsBack)
{
    SmallReport report;
    const QString path = dir.filePath(QStringLiteral("mapa.pdf"));
    window->exportar_pdf(report.r, path);
    EXPECT_EQ(messageTexts(), QStringList{kExported});
    int rc = -1;
    run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &rc);
    EXPECT_EQ(rc, 0);
    // The "-" makes pdftotext write to standard output, which is what run returns. The accented
    // words check that the text can still be extracted with its characters, beyond the file being
    // well formed.
    const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Mapeamento de Expedição"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Carcaça 123A"))) << text.toStdString();
    // The export leaves its settings on the report itself: output to a PDF file, with the print
    // dialog turned off so that none interrupts the saving.
    EXPECT_EQ(report.r.output().deviceType, valto::report::DeviceType::PdfFile);
    EXPECT_FALSE(report.r.output().showPrintDialog);
}

// The file holds the word "older" beforehand, so unchanged bytes prove that nothing was written
// after No. The loop covers both exportar_pdf and exportar_excel.
TEST_F(Export, NoToTheOverwriteQuestionLeavesTheFileAndSaysNothingMore)
{
    SmallReport report;
    for (const char* name : {"mapa.pdf", "mapa.xlsx"}) {
        seams->clearRecords();
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeFile(path, "older");
        seams->answerMessage(MessageResult::No);
        if (path.endsWith(QLatin1String(".pdf")))
            window->exportar_pdf(report.r, path);
        else
            window->exportar_excel(query, path, 0);
        ASSERT_EQ(seams->messages().size(), 1u) << name;
        EXPECT_EQ(seams->messages().front().kind, MessageKind::Warning);
        EXPECT_EQ(seams->messages().front().text, kOverwrite);
        EXPECT_EQ(readAll(path), QByteArray("older")) << name;
    }
    // Yes replaces it.
    seams->clearRecords();
    // mapa.pdf is still there with its old content from the loop, so the question comes again;
    // after Yes the success notice follows it.
    seams->answerMessage(MessageResult::Yes);
    window->exportar_pdf(report.r, dir.filePath(QStringLiteral("mapa.pdf")));
    EXPECT_EQ(messageTexts(), (QStringList{kOverwrite, kExported}));
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("mapa.pdf"))).startsWith("%PDF"));
}

// The file opens in the spreadsheet program our users have: LibreOffice Calc, headless,
// converts it to CSV with the same values.
TEST_F(Export, LibreOfficeReadsTheSameValues)
{
    const QString path = dir.filePath(QStringLiteral("calc.xlsx"));
    window->exportar_excel2(query, path);
    // A profile of its own inside the temporary directory keeps the conversion apart from the
    // user's settings and from an office session already running. The option expects a file URL,
    // not a plain path.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("lo-profile"))).toString();
    int rc = -1;
    run(QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), dir.path(), path},
        &rc);
    ASSERT_EQ(rc, 0);
    // The converter names its result after the input, so calc.xlsx becomes calc.csv in the output
    // directory. Trimming drops the final line break, which would otherwise add an empty last line
    // to the split.
    const QString csv = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("calc.csv"))));
    const QStringList expected = {
        QStringLiteral("ID,CODIGO,Peso (kg),DATA,OBS"),
        QStringLiteral("1,00123,10.5,15/03/2024,15/03/2024"),
        QStringLiteral("2,A-7,,,"),
        QStringLiteral("3,,0,15/03/2024 06:00:00,Ação"),
    };
    EXPECT_EQ(csv.trimmed().split(QLatin1Char('\n')), expected) << csv.toStdString();
}

// The dialog, driven with keys as a user would.
class ExportDialog : public Export {
protected:
    void SetUp() override
    {
        Export::SetUp();
        dialog.reset(valto::framework::createForm<TF_RelatorioExportar>());
        dialog->Q_Registro = &query;
        dialog->ppRelatorio = &report.r;
        dialog->show();
        dialog->activateWindow();
        // Focus checks work only in an active window, so the tests wait for it here instead of
        // failing later on a focus that never arrived.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    // Goes through the same widgets as a user. The path is cleared first because typed keys would
    // be added to what an earlier save left there.
    void save(const QString& format, const QString& path)
    {
        dialog->cxComboFormaExportar->setFocus();
        dialog->cxComboFormaExportar->setCurrentText(format);
        dialog->caminho->clear();
        QTest::keyClicks(dialog->caminho, path);
        QTest::mouseClick(dialog->B_Localiza, Qt::LeftButton);
    }
    SmallReport report;
    std::unique_ptr<TF_RelatorioExportar> dialog;
};

TEST_F(ExportDialog, LooksAsDefined)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Exportar"));
    EXPECT_EQ(dialog->size(), QSize(489, 168));
    EXPECT_EQ(dialog->B_Localiza->text(), QStringLiteral("&Salvar"));
    EXPECT_EQ(dialog->B_Localiza->toolTip(), QStringLiteral("Salvar"));
    // A child of a window that is not shown is never visible, so these checks say something only
    // because SetUp has shown the dialog; B_Sair below confirms it.
    EXPECT_FALSE(dialog->b_detalhe->isVisible());
    EXPECT_FALSE(dialog->b_imprime->isVisible());
    EXPECT_FALSE(dialog->b_grafico->isVisible());
    EXPECT_TRUE(dialog->B_Sair->isVisible());
    EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Formato"));
    EXPECT_EQ(dialog->Label11->text(), QStringLiteral("Caminho"));
    EXPECT_EQ(dialog->cxComboFormaExportar->geometry().topLeft(), QPoint(75, 74));
    EXPECT_EQ(dialog->caminho->geometry().topLeft(), QPoint(75, 104));
    EXPECT_EQ(dialog->b_arquivo->geometry(), QRect(412, 103, 20, 22));
    EXPECT_EQ(dialog->cxComboFormaExportar->count(), 2);
    EXPECT_EQ(dialog->cxComboFormaExportar->currentText(), QStringLiteral("Excel"));
    // Tab order: format, then path.
    dialog->cxComboFormaExportar->setFocus();
    QTest::keyClick(dialog->cxComboFormaExportar, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog->caminho);
    // The auxiliary print window exists and is never shown.
    ASSERT_NE(dialog->F_Print_Form5, nullptr);
    EXPECT_FALSE(dialog->F_Print_Form5->isVisible());
}

TEST_F(ExportDialog, AnEmptyPathIsRefusedWithTheFocusBackInIt)
{
    // The focus is put on the format box first, so finding it in caminho afterwards shows that the
    // refusal moved it there.
    dialog->cxComboFormaExportar->setFocus();
    QTest::mouseClick(dialog->B_Localiza, Qt::LeftButton);
    EXPECT_EQ(messageTexts(),
              QStringList{QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!")});
    EXPECT_EQ(QApplication::focusWidget(), dialog->caminho);
    // The database's own file is the only one in the directory, so nothing was written.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("e.db")});
}

// Typing "mapa" gives mapa.pdf for PDF but exactly "mapa" for Excel. The two names do not collide,
// so no overwrite question appears in between. The kDone text shows which notice the Excel choice
// ends with.
TEST_F(ExportDialog, SavesPdfWithTheSuffixAddedAndExcelAsTyped)
{
    save(QStringLiteral("PDF"), dir.filePath(QStringLiteral("mapa")));
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("mapa.pdf"))).startsWith("%PDF"));
    EXPECT_EQ(messageTexts(), QStringList{kExported});

    seams->clearRecords();
    save(QStringLiteral("Excel"), dir.filePath(QStringLiteral("mapa")));
    EXPECT_EQ(readSheet(dir.filePath(QStringLiteral("mapa"))).sheets, QStringList{QStringLiteral("Relatório")});
    EXPECT_EQ(messageTexts(), QStringList{kDone});

    // A browsed name has the save dialog's extension; PDF still adds its own.
    seams->clearRecords();
    // The scripted answer has no extension, and the path box then shows escolhido.xlsx. Switching
    // to PDF afterwards leaves that name alone and adds to it, which gives escolhido.xlsx.pdf.
    seams->answerSaveFileName(dir.filePath(QStringLiteral("escolhido")));
    dialog->b_arquivo->click();
    EXPECT_EQ(dialog->caminho->text(), dir.filePath(QStringLiteral("escolhido.xlsx")));
    dialog->cxComboFormaExportar->setCurrentText(QStringLiteral("PDF"));
    QTest::mouseClick(dialog->B_Localiza, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("escolhido.xlsx.pdf"))));
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open after a save";
}

// The second save in the same dialog succeeds, so the failure leaves behind no state that blocks a
// retry.
TEST_F(ExportDialog, AFailedWriteLeavesTheDialogUsable)
{
    save(QStringLiteral("Excel"), dir.filePath(QStringLiteral("falta/mapa.xlsx")));
    EXPECT_EQ(messageTexts(), QStringList{kWriteError});
    seams->clearRecords();
    save(QStringLiteral("Excel"), dir.filePath(QStringLiteral("mapa.xlsx")));
    EXPECT_EQ(messageTexts(), QStringList{kDone});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("mapa.xlsx"))));
    // Esc leaves it.
    QTest::keyClick(dialog->caminho, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(Export, ExportarRelatorioRunsTheDialogModallyAndReleasesIt)
{
    SmallReport report;
    // QPointer turns null by itself when its object is destroyed, which makes the release
    // observable after the call. The dialog's fields have to be checked inside the callback, while
    // it still exists.
    QPointer<TF_RelatorioExportar> seen;
    QPointer<TF_Print_Form5> auxiliary;
    seams->answerModal([&](QWidget& w) {
        seen = qobject_cast<TF_RelatorioExportar*>(&w);
        if (!seen)
            return valto::ui::ModalRejected;
        auxiliary = seen->F_Print_Form5;
        EXPECT_EQ(seen->Q_Registro, &query);
        EXPECT_EQ(seen->ppRelatorio, &report.r);
        EXPECT_EQ(seen->NumeroTotalColunas, 3);
        EXPECT_EQ(seen->cxComboFormaExportar->currentText(), QStringLiteral("Excel"));
        return valto::ui::ModalRejected;
    });
    window->exportar_relatorio(query, report.r, 3);
    ASSERT_EQ(seams->modalRuns().size(), 1u);
    // seen is also null if some other window was run, so this name is what tells that the export
    // dialog was the one shown.
    EXPECT_EQ(seams->modalRuns().front().objectName, QStringLiteral("F_RelatorioExportar"));
    EXPECT_TRUE(seen.isNull()) << "released after its modal run";
    EXPECT_TRUE(auxiliary.isNull()) << "the auxiliary print window goes with it";
}


// The hourglass stands while the file is written, on both formats, and is gone before any
// message and after any failure.
TEST_F(Export, BothFormatsShowTheBusyCursorWhileWritingOnly)
{
    SmallReport report;
    int depthWhileWriting = -1;
    // The hook runs in the middle of the printing and records the cursor depth at that moment. The
    // starting value of -1 would fail the check below if it were never called.
    report.r.onBeforePrint([&](valto::report::Report&) { depthWhileWriting = seams->waitCursorDepth(); });
    window->exportar_pdf(report.r, dir.filePath(QStringLiteral("mapa.pdf")));
    EXPECT_EQ(depthWhileWriting, 1);

    // The spreadsheet route has no hook to look in from, so the count of showings stands in for
    // it: one more than before means one hourglass for the whole export.
    const int shownBefore = seams->waitCursorShown();
    window->exportar_excel2(query, dir.filePath(QStringLiteral("caixas.xlsx")));
    EXPECT_EQ(seams->waitCursorShown(), shownBefore + 1);

    // A failed write on each format.
    window->exportar_excel2(query, dir.filePath(QStringLiteral("falta/caixas.xlsx")));
    report.r.onBeforePrint([](valto::report::Report&) { throw valto::EDatabaseError(QStringLiteral("ORA-03113")); });
    EXPECT_THROW(window->exportar_pdf(report.r, dir.filePath(QStringLiteral("outro.pdf"))), valto::EDatabaseError);

    EXPECT_EQ(seams->waitCursorDepth(), 0);
    // The three messages are the PDF notice, the question after the good workbook and the error of
    // the failed one. The failed PDF throws and adds none. The depth recorded with each message
    // must be 0, so the hourglass was gone before the user was asked.
    ASSERT_EQ(seams->messages().size(), 3u);
    for (const auto& m : seams->messages())
        EXPECT_EQ(m.waitCursorDepth, 0) << m.text.toStdString();
}

} // namespace

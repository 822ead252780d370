// The parameter window's run flow and the produced report, on a small plant written for these
// tests. Expected counts come from what the plant builder wrote, never from the report's SQL.

#include "reports/shipping_mapping/U_RMapeamentoExpedicaoSaida.h"

#include "platform/db/Database.h"
#include "platform/demoplant/PlantWriter.h"
#include "platform/refserver/Server.h"
#include "platform/report/Element.h"
#include "platform/report/Generator.h"
#include "platform/report/TextMetrics.h"
#include "platform/ui/Application.h"
#include "support/ScriptedModalSeams.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace valto;
using namespace valto::shipping_mapping;

namespace {

// Drives the parameter window of a shipping report by clicks and keystrokes, then compares the
// texts, positions and counts of the produced pages with data of known size. A plant is written
// once to a test server and shared by the tests, while the fixture gives each test a fresh
// database session, application and window. Clicking a button starts the window's run, which hands
// the report to a preview or print route; the fixture's routes count the call and generate the
// pages into a document kept for the assertions. Errors raised by a run reach a list through the
// application's exception hook, so most tests check that list before they look at pages. Tests
// that need another outcome replace a route on the window before they click.
const QDate kD0(2024, 3, 4);  // slaughter days
const QDate kD1(2024, 3, 5);
const QDate kS1(2024, 3, 5);  // shipping days
const QDate kS2(2024, 3, 6);
const QDate kS3(2024, 3, 7);  // a third day, after the range most tests run

// Turns a date and a full hour into the day number the plant writer stores, with the hour as a
// fraction: at(kS1, 8) lies a third of a day after at(kS1).
double at(const QDate& d, int hour = 0)
{
    return DateTime::fromQDateTime(QDateTime(d, QTime(hour, 0))).days();
}

// A plant whose every shipped side is counted as it is written.
struct Plant {
    // Declared first, so the server is running before the constructor's body opens a writer on it.
    refserver::TestServer server{refserver::TestServer::Content::Empty};
    // Comes to 63: 40 "EX", 3 "B", 1 DIANTEIRO, 2 for the "C" side, 12 for K01 to K12 and 5 from
    // records 101 to 105. The grand total is checked against this count, so a lot written by hand
    // has to raise it too.
    int shipped = 0;                           // side-lots shipped in [S1, S2] (two more on S3)
    std::map<QString, int> perClassification; // line 10, S1, D0, TRASEIRO, no warehouse break
    // The last keys handed out. Both are raised before use and shared by side() and the rows
    // written by hand below, so an insert that skips the increment would reuse a key.
    qint64 lots = 0, quarterings = 0;

    // Writes one shipped side as an order item, a lot and a quartering, tied together by the same
    // lot number. The callers write the side's slaughter and opening item first, and pass a new
    // box number.
    void side(demoplant::PlantWriter& w, qint64 record, int side, int line, int product, int warehouse,
              const QDate& shippedOn, const QString& klass, int box)
    {
        ++lots;
        w.orderItem(lots, 7000 + int(lots), at(shippedOn, 8));
        w.lot(lots, box, product, line == 20 ? 4321 : 1234, warehouse, lots, std::nullopt);
        w.quartering(++quarterings, record, side, lots, line);
        // Sides shipped on kS3 stay out of the count, since most tests end their range at kS2;
        // tests that reach kS3 add 2 themselves.
        if (shippedOn <= kS2)
            ++shipped;
        // Limits the tally to the one TRASEIRO page group. Product 1000 leaves out the DIANTEIRO
        // side, and record < 100 leaves out record 101, which shares line, shipping day and class
        // but was slaughtered on kD1.
        if (line == 10 && shippedOn == kS1 && product == 1000 && record < 100)
            ++perClassification[klass];
    }

    Plant()
    {
        demoplant::PlantWriter w(server.admin());
        w.company(1, QStringLiteral("Frigorífico Teste"), 1234, QStringLiteral("Campo Grande"), QStringLiteral("MS"), {});
        w.company(2, QStringLiteral("Frigorífico Dois"), 4321, QStringLiteral("Goiânia"), QStringLiteral("GO"), {});
        w.warehouse(1, 1, QStringLiteral("CAMARA"));
        w.warehouse(2, 1, QStringLiteral("EXPEDICAO"));
        w.warehouse(1, 2, QStringLiteral("ESTOQUE"));
        w.line(10, QStringLiteral("ABATE"), 1, true);
        w.line(20, QStringLiteral("QUARTEIO"), 2, true);
        w.age(1, QStringLiteral("ATE 24 MESES"), 0, 24);
        w.material(100, QStringLiteral("TRASEIRO"));
        w.material(300, QStringLiteral("DIANTEIRO"));
        w.family(1, QStringLiteral("TRASEIRO"), 1);
        w.family(3, QStringLiteral("DIANTEIRO"), 3);
        w.materialFamily(100, 1);
        w.materialFamily(300, 3);
        w.product(1000, QStringLiteral("TRASEIRO CX"), 100);
        w.product(3000, QStringLiteral("DIANTEIRO CX"), 300);
        // Opening 2 serves the animals of company 1 and opening 3 those of company 2, so the
        // opening items below have to name the one that matches the company of their slaughter
        // record.
        w.opening(2, 1, 2, at(kD1, 6), false);
        w.opening(3, 2, 1, at(kD1, 6), false);
        int box = 0;
        // 40 sides "EX": sequences 1..20, both sides.
        for (int s = 1; s <= 20; ++s) {
            w.slaughter(s, 1, at(kD0), s, 1);
            for (int b = 1; b <= 2; ++b) {
                w.openingItem(2, s, b, QStringLiteral("EX"));
                // Two sides for each of 20 sequences give 40 rows of class "EX", enough to fill
                // two list lines of 17 and leave 6 on a third.
                side(w, s, b, 10, 1000, 1, kS1, QStringLiteral("EX"), ++box);
            }
        }
        // 3 sides "B".
        for (int s = 21; s <= 23; ++s) {
            w.slaughter(s, 1, at(kD0), s, 1);
            w.openingItem(2, s, 1, QStringLiteral("B"));
            side(w, s, 1, 10, 1000, 1, kS1, QStringLiteral("B"), ++box);
        }
        // One DIANTEIRO side.
        w.slaughter(24, 1, at(kD0), 24, 1);
        w.openingItem(2, 24, 1, QStringLiteral("EX"));
        side(w, 24, 1, 10, 3000, 1, kS1, QStringLiteral("EX"), ++box);
        // One side "C" whose box was shipped from two warehouses.
        w.slaughter(25, 1, at(kD0), 25, 1);
        w.openingItem(2, 25, 1, QStringLiteral("C"));
        side(w, 25, 1, 10, 1000, 1, kS1, QStringLiteral("C"), ++box);
        // The second shipment is written by hand: it reuses the current box number, gets no
        // quartering of its own and names warehouse 2. The one quartered side is thereby reached
        // through two lots and counts twice in the totals.
        ++lots;
        // An hour later than the first lot but on the same day, so both shipments belong to the
        // same shipping day of the report.
        w.orderItem(lots, 7000 + int(lots), at(kS1, 9));
        w.lot(lots, box, 1000, 1234, 2, lots, std::nullopt);
        ++shipped;
        ++perClassification[QStringLiteral("C")];
        // Twelve one-side classifications: the TRASEIRO page runs over onto a second page.
        for (int k = 1; k <= 12; ++k) {
            const int s = 25 + k;
            // Two digits with a leading zero keep text order equal to number order, K01 to K12.
            // Without it "K10" would sort before "K2", and K12 would not be the last class on the
            // continuation page.
            const QString klass = QStringLiteral("K%1").arg(k, 2, 10, QLatin1Char('0'));
            w.slaughter(s, 1, at(kD0), s, 1);
            w.openingItem(2, s, 1, klass);
            side(w, s, 1, 10, 1000, 1, kS1, klass, ++box);
        }
        // Another slaughter date, another shipping day, another line.
        w.slaughter(101, 1, at(kD1), 901, 1);
        w.openingItem(2, 101, 1, QStringLiteral("EX"));
        // Differs from the first "EX" sides in its slaughter date alone, which is what has to put
        // it on a page of its own. Sequences from 901 up give labels such as "901A" that the page
        // tests can look for.
        side(w, 101, 1, 10, 1000, 1, kS1, QStringLiteral("EX"), ++box);
        w.slaughter(102, 1, at(kD0), 902, 1);
        w.openingItem(2, 102, 1, QStringLiteral("EX"));
        // Differs in the shipping day alone, so a test that drops kS2 from the range can tell by
        // "902A".
        side(w, 102, 1, 10, 1000, 1, kS2, QStringLiteral("EX"), ++box);
        w.slaughter(103, 2, at(kD0), 903, 1);
        w.openingItem(3, 103, 1, QStringLiteral("EX"));
        side(w, 103, 1, 20, 1000, 1, kS1, QStringLiteral("EX"), ++box);
        // A third shipping day on both lines.
        w.slaughter(107, 1, at(kD0), 907, 1);
        w.openingItem(2, 107, 1, QStringLiteral("EX"));
        side(w, 107, 1, 10, 1000, 1, kS3, QStringLiteral("EX"), ++box);
        w.slaughter(108, 2, at(kD0), 908, 1);
        w.openingItem(3, 108, 1, QStringLiteral("EX"));
        side(w, 108, 1, 20, 1000, 1, kS3, QStringLiteral("EX"), ++box);
        // The same group on line 20 from another origin SIF, and from another company's animal
        // received by traced transfer: three master rows, one classification group.
        w.slaughter(104, 2, at(kD0), 904, 1);
        w.openingItem(3, 104, 1, QStringLiteral("EX"));
        ++lots;
        w.orderItem(lots, 7000 + int(lots), at(kS1, 8));
        // Origin 9999 belongs to neither company, and side() can't write it, so the order item,
        // lot and quartering are spelled out with the same shared counters.
        w.lot(lots, ++box, 1000, 9999, 1, lots, std::nullopt);
        w.quartering(++quarterings, 104, 1, lots, 20);
        ++shipped;
        w.slaughter(105, 1, at(kD0), 905, 1);
        ++lots;
        w.orderItem(lots, 7000 + int(lots), at(kS1, 8));
        // The last argument, 8105, is the key under which the receiving check below is written; it
        // links the lot to the transfer. For the other lots this argument is empty.
        w.lot(lots, ++box, 1000, 4321, 1, lots, 8105);
        w.quartering(++quarterings, 105, 1, lots, 20);
        // Record 105 has no opening item, unlike the other animals. Its class "EX" is written here
        // instead, and has to equal that of 903 and 904 for the three to form one group.
        w.receivingCheck(1, 8105, 105, 1, QStringLiteral("EX"), 0, 20);
        ++shipped;
    }
};

// Shares one plant across the suite and builds the rest anew for each test. The plant is expected
// to stay as written: a test that changes the server, such as its clock, has to put it back before
// it ends.
class ShippingMappingWindow : public ::testing::Test {
protected:
    // Runs once before the first test, so the cost of writing the plant is paid a single time. The
    // static pointer is cleared again in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        refserver::install();
        plant = new Plant;
    }
    static void TearDownTestSuite()
    {
        delete plant;
        plant = nullptr;
    }

    // Opens the session, takes the role, and only then creates and shows the window, because
    // showing it already reads the production lines from the database.
    void SetUp() override
    {
        database.setDatabaseName(QStringLiteral("Data_Base"));
        database.setDriverName(QStringLiteral("ORACLE"));
        database.setParams(plant->server.connectionParams());
        database.open();
        // The role belongs to the session, not to the user's login, so it has to be set after
        // open() and again after any reconnect. Without it the statements of a run are refused.
        db::Query role(QStringLiteral("Data_Base"));
        role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + plant->server.rolePassword());
        role.execSql();

        // Exceptions from a button's handler end up here instead of in the test body. A failed run
        // therefore shows as an entry in errors, and a test that doesn't look at the list would
        // miss the cause.
        app.setExceptionHook([this](const Exception& e) { errors << e.message(); });
        w = framework::TF_Print_Form5::create<TF_RMapeamentoExpedicaoSaida>();
        app.adopt(w);
        // Counts the fetches and returns a small filled image, so tests can tell whether the logo
        // was asked for and whether it reached the page.
        w->logoSource = [this]() -> std::optional<QImage> {
            ++logoFetches;
            QImage img(20, 10, QImage::Format_RGB32);
            img.fill(Qt::darkBlue);
            return img;
        };
        // Stands in for the preview window. Whether the run is open has to be noted here, since
        // run() is null again once the click returns. The simulated failure comes after produce(),
        // so the error strikes with the report already generated.
        w->previewRoute = [this](report::Report& r) {
            masterOpenDuringPreview = w->run() != nullptr;
            ++previews;
            produce(r);
            if (failPreview)
                throw EDatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel"), 3113);
        };
        w->printRoute = [this](report::Report& r) {
            ++prints;
            // The device is read while the route is running, at the moment the window hands over
            // the report, and kept for the assertion after the click.
            printDevice = r.output().deviceType;
            produce(r);
        };
        w->show();
        // Set after show(), which puts the server's current day into both fields and would
        // overwrite earlier values. The range kS1 to kS2 is what Plant::shipped counts.
        w->dtDataInicio->setDate(kS1);
        w->dtDataFim->setDate(kS2);
    }

    // Generates all pages and keeps the document, replacing that of an earlier production. The
    // page helpers below read this document, so they need a production to have taken place first.
    void produce(report::Report& r)
    {
        report::Generator g(r);
        g.run();
        document = g.document();
    }

    QStringList pageTexts(int i) const { return document->page(i)->texts(); }
    // Index of the first page holding `text`, or -1.
    int pageOf(const QString& text) const
    {
        for (int i = 0; i < document->pageCount(); ++i)
            if (document->page(i)->findText(text))
                return i;
        return -1;
    }
    QStringList allTexts() const
    {
        QStringList all;
        for (int i = 0; i < document->pageCount(); ++i)
            all << pageTexts(i);
        return all;
    }
    // Counts texts equal to the whole string, not parts of longer ones. "Linha de Produção:" thus
    // doesn't match the header's "Linha de Produção: <Todas>", and "25A" doesn't match a longer
    // label.
    int count(const QString& text) const
    {
        int n = 0;
        for (int i = 0; i < document->pageCount(); ++i)
            n += int(pageTexts(i).count(text));
        return n;
    }

    static Plant* plant;
    // Members are built in this order and destroyed in reverse, so the scripted dialogs are in
    // place before the application exists and remain until it is gone.
    ui::ScopedScriptedSeams seams;
    ui::Application app;
    db::Database database;
    // Handed to the application by adopt() in SetUp; the fixture keeps a plain pointer and never
    // deletes it.
    TF_RMapeamentoExpedicaoSaida* w = nullptr;
    std::shared_ptr<report::Document> document;
    QStringList errors;
    int logoFetches = 0, previews = 0, prints = 0;
    bool failPreview = false;
    bool masterOpenDuringPreview = false;
    report::DeviceType printDevice = report::DeviceType::Screen;
};

Plant* ShippingMappingWindow::plant = nullptr;

// Uses a second window, since the fixture's has already been shown and had its dates changed.
// Moving the server's clock by three days tells the server's date apart from the local one. Both
// check boxes are set before show(), so the test sees that one is cleared and the other kept.
TEST_F(ShippingMappingWindow, ShowPreparesTheControls)
{
    auto* fresh = framework::TF_Print_Form5::create<TF_RMapeamentoExpedicaoSaida>();
    app.adopt(fresh);
    plant->server.setClockOffset(3.0); // the server is three days ahead
    fresh->ChkQuebrarPorAlmoxarifado->setChecked(true);
    fresh->chkExibirSIFOrigem->setChecked(true);
    fresh->show();
    // Put back before the first assertion, so that a failing check can't leave the shared server
    // three days ahead for later tests.
    plant->server.setClockOffset(0);
    const QDate serverDay = QDate::currentDate().addDays(3);
    EXPECT_EQ(fresh->dtDataInicio->date(), serverDay);
    EXPECT_EQ(fresh->dtDataFim->date(), serverDay);
    EXPECT_EQ(fresh->dblLinhaProducao->currentText(), QStringLiteral("<Todas>"));
    EXPECT_EQ(fresh->dblLinhaProducao->count(), 3);
    EXPECT_EQ(fresh->choice().lineId, 0);
    EXPECT_FALSE(fresh->chkExibirSIFOrigem->isChecked());
    EXPECT_TRUE(fresh->ChkQuebrarPorAlmoxarifado->isChecked()); // kept
    EXPECT_TRUE(fresh->Q_Linha.active());

    // Geometry and tab order of the parameters.
    EXPECT_EQ(fresh->size(), QSize(544, 234));
    EXPECT_EQ(fresh->windowTitle(), QStringLiteral("Mapeamento de Expedição (Saída)"));
    EXPECT_EQ(fresh->dtDataFim->geometry().topLeft(), QPoint(251, 112));
    // Enter walks the parameters in tab order.
    fresh->activateWindow();
    // Keyboard focus is given to widgets of the active window only, so without this wait the
    // hasFocus() checks could fail for reasons outside the form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fresh));
    fresh->dblLinhaProducao->setFocus();
    const QList<QWidget*> order = {fresh->dtDataInicio, fresh->dtDataFim, fresh->ChkQuebrarPorAlmoxarifado,
                                   fresh->chkExibirSIFOrigem};
    for (QWidget* next : order) {
        // The key goes to whatever holds the focus now, so each step starts from where the last
        // one landed and a wrong hop shows at once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(next->hasFocus()) << next->objectName().toStdString();
    }
    EXPECT_TRUE(fresh->selectLine(20));
    EXPECT_EQ(fresh->choice().lineId, 20);
    EXPECT_FALSE(fresh->selectLine(99));
}

// The new window has no print route set, so its button goes on to the printer dialog. The answer
// has to be scripted before the click, because the dialog is answered while the click is still
// being handled.
TEST_F(ShippingMappingWindow, ThePrintDialogOffersPrintingToTheReportsFile)
{
    auto* fresh = framework::TF_Print_Form5::create<TF_RMapeamentoExpedicaoSaida>();
    app.adopt(fresh);
    fresh->show();
    seams->answerPrinter(false); // the user looks at the dialog and cancels
    fresh->B_Imprime->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(seams->printerRequests(), 1);
    EXPECT_TRUE(seams->lastPrintToFile().allowed);
    EXPECT_EQ(seams->lastPrintToFile().defaultFileName, report::OutputSettings::defaultFileName());
    EXPECT_TRUE(seams->lastPrintToFile().defaultFileName.endsWith(QStringLiteral("/Report.pdf")));
}

// Follows one run from the click to its end: the run is open inside the route, closed afterwards,
// and its figures remain readable through lastRun().
TEST_F(ShippingMappingWindow, PreviewProducesTheReportAndClosesTheMaster)
{
    w->B_Visualiza->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(masterOpenDuringPreview);
    EXPECT_EQ(w->run(), nullptr);
    EXPECT_FALSE(w->Q_Relatorio.active());
    EXPECT_TRUE(w->Q_RelatorioItem.active());
    EXPECT_EQ(prints, 0);

    // Header captions, grand total against the count of the plant.
    const QStringList first = pageTexts(0);
    EXPECT_TRUE(first.contains(QStringLiteral("Linha de Produção: <Todas>")));
    EXPECT_TRUE(first.contains(QStringLiteral("Data Expedição: 05/03/2024 a 06/03/2024")));
    EXPECT_TRUE(first.contains(QStringLiteral("TERVINCO Software")));
    const QStringList last = pageTexts(document->pageCount() - 1);
    EXPECT_TRUE(last.contains(QStringLiteral("Total Geral:")));
    EXPECT_TRUE(last.contains(QString::number(plant->shipped))) << last.join('|').toStdString();
    EXPECT_EQ(count(QStringLiteral("Total Geral:")), 1);

    // One statement per piece (here, per day) reads both the master's rows and the lists'
    // sides of its days, however many lines and groups it lists.
    EXPECT_EQ(count(QStringLiteral("Total por Classificação:")), 19);
    const int shippingDays = 2;
    EXPECT_EQ(w->lastRun().piecesRead, shippingDays);
    EXPECT_EQ(w->lastRun().listStatements, 0);
    EXPECT_TRUE(w->lastRun().oneSnapshot);
    // Kept before the next click replaces the document, for comparison with the second production.
    const QStringList once = allTexts();

    // A second production in the same run (printing from the preview) reads again only the
    // sides let go on the way: line 10's second day, which line 20 does not print.
    w->previewRoute = [this](report::Report& r) {
        produce(r);
        produce(r);
    };
    w->B_Visualiza->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(w->lastRun().piecesRead, shippingDays);
    EXPECT_EQ(w->lastRun().listStatements, 1);
    EXPECT_EQ(allTexts(), once);
}

// Extends the range to kS3, where each line has one more side. The rows of two days then arrive in
// one piece and have to be shared out to the right day, giving a total of 63 + 2 = 65.
TEST_F(ShippingMappingWindow, APieceOfSeveralDaysListsEachDayUnderItsOwnRows)
{
    // Three shipping days: the first alone, the other two in one piece.
    w->dtDataFim->setDate(kS3);
    // Checks the figures after both runs below, so splitting the lists by warehouse and SIF must
    // not cost further statements. It uses EXPECT throughout because gtest's ASSERT macros can't
    // be used in a function that returns a value.
    const auto run = [this] {
        w->B_Visualiza->click();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(w->lastRun().piecesRead, 2);
        EXPECT_EQ(w->lastRun().listStatements, 0);
        return allTexts();
    };
    const QStringList pages = run();
    EXPECT_TRUE(pages.contains(QStringLiteral("07/03/2024")));
    EXPECT_EQ(count(QStringLiteral("Total Geral:")), 1);
    EXPECT_TRUE(pages.contains(QString::number(plant->shipped + 2)));
    // Lists split by warehouse and origin SIF.
    w->ChkQuebrarPorAlmoxarifado->setChecked(true);
    w->chkExibirSIFOrigem->setChecked(true);
    EXPECT_NE(run(), pages);
}

// Stops the generator after one page to see how much had been read by then, and afterwards
// compares a full run of 21 days with one of three days.
TEST_F(ShippingMappingWindow, TheFirstPageWaitsForTheFirstDaysOfTheMasterOnly)
{
    // Three weeks, the plant's shipments in the first three days: a first piece of one day,
    // then the rest, as the plant's few sides would fill no piece of their own.
    w->dtDataFim->setDate(kS1.addDays(20));
    int piecesForFirstPage = -1;
    w->previewRoute = [&](report::Report& r) {
        report::Generator g(r);
        g.nextPage();
        // The figures are taken from the open run, since the click's end closes it. One piece read
        // at this point means the first page did not wait for the rest of the period.
        piecesForFirstPage = w->run()->figures().piecesRead;
        EXPECT_TRUE(g.document()->page(0)->findText(QStringLiteral(" 00000010 - ABATE")));
    };
    w->B_Visualiza->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(piecesForFirstPage, 1);

    // The whole run reads every piece once and prints what the three days alone print.
    int piecesForRun = -1;
    w->previewRoute = [&](report::Report& r) {
        produce(r);
        piecesForRun = w->run()->figures().piecesRead;
    };
    w->B_Visualiza->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(piecesForRun, 2);
    QStringList longer = allTexts();
    w->dtDataFim->setDate(kS3);
    w->B_Visualiza->click();
    EXPECT_EQ(piecesForRun, 2);
    QStringList threeDays = allTexts();
    EXPECT_TRUE(threeDays.contains(QString::number(plant->shipped + 2)));
    // The period in the header is the one text that should differ between the two runs: kS1 plus
    // 20 days is 25/03/2024. With it removed from both lists, the rest has to match text for text.
    longer.removeAll(QStringLiteral("Data Expedição: 05/03/2024 a 25/03/2024"));
    threeDays.removeAll(QStringLiteral("Data Expedição: 05/03/2024 a 07/03/2024"));
    EXPECT_EQ(longer, threeDays);
}

TEST_F(ShippingMappingWindow, EachGroupListsItsSidesOnceUnderTheirOwnSif)
{
    ASSERT_TRUE(w->selectLine(20));
    // Without headings: one list by sequence, whatever the origin SIF or company.
    w->B_Visualiza->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(document->pageCount(), 1);
    const report::Page& plain = *document->page(0);
    EXPECT_EQ(count(QStringLiteral("Seq.")), 17); // one list: "Seq." over each of its 17 columns
    const QStringList sides{QStringLiteral("903A"), QStringLiteral("904A"), QStringLiteral("905A")};
    double x = -1;
    for (const QString& side : sides) {
        EXPECT_EQ(count(side), 1) << side.toStdString();
        const report::TextRun* r = plain.findText(side);
        ASSERT_NE(r, nullptr);
        // A strictly growing left edge puts 903A, 904A and 905A in sequence order, although 904A
        // comes from another SIF than its neighbours.
        EXPECT_GT(report::Page::rectMm(*r).left(), x) << "in sequence order: " << side.toStdString();
        x = report::Page::rectMm(*r).left();
    }
    EXPECT_EQ(count(QStringLiteral("Total por Classificação:")), 1);
    EXPECT_TRUE(pageTexts(0).contains(QStringLiteral("3")));

    // With headings: each side under its own SIF, the class total still the group's.
    w->chkExibirSIFOrigem->setChecked(true);
    w->B_Visualiza->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(document->pageCount(), 1);
    const report::Page& p = *document->page(0);
    EXPECT_EQ(count(QStringLiteral("SIF Origem:")), 2);
    // Two lists now, one per SIF, each with its own 17 column captions.
    EXPECT_EQ(count(QStringLiteral("Seq.")), 2 * 17);
    const auto y = [&](const char* t) {
        const report::TextRun* r = p.findText(QString::fromLatin1(t));
        return r ? report::Page::rectMm(*r).top() : -1.0;
    };
    for (const QString& side : sides)
        EXPECT_EQ(count(side), 1) << side.toStdString();
    // Tops grow down the page, so these checks read as: heading 4321, then 903A and 905A on one
    // line, then heading 9999, then 904A below it.
    EXPECT_LT(y("4321"), y("903A"));
    EXPECT_DOUBLE_EQ(y("903A"), y("905A"));
    EXPECT_LT(y("905A"), y("9999"));
    EXPECT_LT(y("9999"), y("904A"));
    EXPECT_EQ(count(QStringLiteral("Total por Classificação:")), 1);
    EXPECT_TRUE(pageTexts(0).contains(QStringLiteral("3")));
}

// Finds one known side per group and compares page indexes. The sides were written so that each
// differs from the main group in one field, which ties each page break to that field.
TEST_F(ShippingMappingWindow, PagesBreakPerLineShippingDaySlaughterDateAndReference)
{
    w->B_Visualiza->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const int diant = pageOf(QStringLiteral("DIANTEIRO"));
    const int tras = pageOf(QStringLiteral("TRASEIRO"));
    const int d1 = pageOf(QStringLiteral("901A"));
    const int s2 = pageOf(QStringLiteral("902A"));
    const int line20 = pageOf(QStringLiteral("903A"));
    ASSERT_GE(diant, 0);
    // DIANTEIRO has the larger numbers in the plant (material 300 against 100, family 3 against
    // 1), so its coming first shows that the order goes by name, not by number.
    EXPECT_LT(diant, tras);                         // reference order, each on its page
    EXPECT_EQ(pageOf(QStringLiteral("24A")), diant);
    EXPECT_EQ(pageOf(QStringLiteral("21A")), tras); // classification groups share the page
    EXPECT_EQ(pageOf(QStringLiteral("25A")), tras);
    EXPECT_GT(d1, tras + 1);                        // TRASEIRO ran over one continuation page
    EXPECT_EQ(s2, d1 + 1);
    EXPECT_EQ(line20, s2 + 1);
    EXPECT_TRUE(pageTexts(line20).contains(QStringLiteral(" 00000020 - QUARTEIO")));
    EXPECT_TRUE(pageTexts(s2).contains(QStringLiteral("06/03/2024")));

    // The continuation page repeats line, day and slaughter date, not the reference.
    const QStringList cont = pageTexts(tras + 1);
    EXPECT_TRUE(cont.contains(QStringLiteral("Linha de Produção:")));
    EXPECT_TRUE(cont.contains(QStringLiteral("Data de Expedição:")));
    EXPECT_TRUE(cont.contains(QStringLiteral("Data Abate:")));
    EXPECT_FALSE(cont.contains(QStringLiteral("TRASEIRO")));
    EXPECT_TRUE(cont.contains(QStringLiteral("K12")));

    // Page numbers stand alone.
    for (int i = 0; i < document->pageCount(); ++i) {
        const QStringList t = pageTexts(i);
        const int at = int(t.indexOf(QStringLiteral("Página:")));
        // These two guard the t[at + 1] below, which needs the caption to be found and a text to
        // follow it.
        ASSERT_GE(at, 0);
        ASSERT_LT(at + 1, t.size());
        EXPECT_EQ(t[at + 1], QString::number(i + 1)) << i;
    }
}

// Measures the layout without a run. The caption's end is taken from the width of its text, and
// the number's start from its right edge less the width of five digits, since right-aligned text
// grows to the left.
TEST_F(ShippingMappingWindow, PageNumbersUpToFiveDigitsStandClearOfTheirCaption)
{
    const report::TextMetrics& metrics = report::TextMetrics::instance();
    const report::Label* caption = nullptr;
    const report::SystemVariable* number = nullptr;
    const report::SystemVariable* printed = nullptr;
    for (const auto& e : w->ppRelatorio.pageFooter().elements()) {
        if (auto* l = dynamic_cast<const report::Label*>(e.get()); l && l->caption() == QStringLiteral("Página:"))
            caption = l;
        if (auto* v = dynamic_cast<const report::SystemVariable*>(e.get())) {
            if (v->variable() == report::SystemVar::PageNumber)
                number = v;
            if (v->variable() == report::SystemVar::PrintDateTime)
                printed = v;
        }
    }
    ASSERT_TRUE(caption && number && printed);
    const double captionEnd = caption->box().left + metrics.width(caption->font(), caption->caption());
    const double numberRight = number->box().left + number->box().width;
    EXPECT_NEAR(numberRight, 180.975, 1e-9);
    EXPECT_EQ(number->alignment(), report::Align::Right);
    const double fiveDigits = metrics.width(number->font(), QStringLiteral("88888"));
    EXPECT_GE(number->box().width, fiveDigits);
    EXPECT_LT(captionEnd, numberRight - fiveDigits);
    // ... and the caption still starts after the longest date and time of production.
    const double printedEnd = printed->box().left + metrics.width(printed->font(), QStringLiteral("28/08/2088 08:08"));
    EXPECT_LT(printedEnd, caption->box().left);
}

// Tab from the line selector into the start date, as the user reaches it.
void tabIntoStartDate(TF_RMapeamentoExpedicaoSaida& w)
{
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.dblLinhaProducao->setFocus();
    QTest::keyClick(w.dblLinhaProducao, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.dtDataInicio->hasFocus());
}

// Types the same day with slashes, as bare digits and in a short form with a two-digit year, and
// expects all three to become 06/03/2024 on leaving the field.
TEST_F(ShippingMappingWindow, DatesAreTakenAsTheyAreTyped)
{
    for (const char* typed : {"06/03/2024", "06032024", "6/3/24"}) {
        SCOPED_TRACE(typed);
        // A different start value for each form. Otherwise the second and third would pass on the
        // date the first had left there.
        w->dtDataInicio->setDate(QDate(2024, 1, 31));
        tabIntoStartDate(*w);
        // Entering selects the whole date: typing replaces it.
        EXPECT_EQ(w->dtDataInicio->selectedText(), w->dtDataInicio->text());
        QTest::keyClicks(w->dtDataInicio, QString::fromLatin1(typed));
        QTest::keyClick(w->dtDataInicio, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->dtDataFim->hasFocus());
        EXPECT_EQ(w->dtDataInicio->date(), QDate(2024, 3, 6));
        EXPECT_EQ(w->dtDataInicio->text(), QStringLiteral("06/03/2024"));
    }
    EXPECT_TRUE(seams->messages().empty());

    // The run and the header take exactly the typed period; Enter leaves the end date the same way.
    QTest::keyClicks(w->dtDataFim, QStringLiteral("7/3/2024"));
    QTest::keyClick(w->dtDataFim, Qt::Key_Return);
    QCoreApplication::processEvents();
    w->B_Visualiza->click();
    ASSERT_EQ(previews, 1);
    EXPECT_EQ(w->layout.ppLabel24->caption(), QStringLiteral("Data Expedição: 06/03/2024 a 07/03/2024"));
}

// Covers a day that is not in the calendar, two incomplete entries and a year below the range. In
// each case the typed text stays on screen while date() keeps the last accepted value.
TEST_F(ShippingMappingWindow, ADateThatIsNoneIsRefusedAndTheFocusStays)
{
    const struct {
        const char* typed;
        const char* says;
    } cases[] = {
        {"31/02/2024", "não existe"},
        {"05", "não é uma data"},
        {"06/03", "não é uma data"},
        {"01/01/1899", "01/01/1900 a 31/12/9999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Empties the recorded messages, so that exactly one message can be expected for each
        // case.
        seams->clearRecords();
        tabIntoStartDate(*w);
        QTest::keyClicks(w->dtDataInicio, QString::fromLatin1(c.typed));
        QTest::keyClick(w->dtDataInicio, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_EQ(seams->messages().size(), 1u);
        EXPECT_TRUE(seams->messages()[0].text.contains(QString::fromUtf8(c.says)))
            << seams->messages()[0].text.toStdString();
        EXPECT_TRUE(w->dtDataInicio->hasFocus());
        EXPECT_EQ(w->dtDataInicio->text(), QString::fromLatin1(c.typed)); // nothing swapped in
        EXPECT_EQ(w->dtDataInicio->selectedText(), w->dtDataInicio->text());
        EXPECT_EQ(w->dtDataInicio->date(), kS1);

        // A run with the refused text on screen does not start.
        w->B_Visualiza->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(previews, 0);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // date() is kS1 already; the call is there to replace the refused text. With that text
        // still in place, the next case could not move the focus off the field.
        w->dtDataInicio->setDate(kS1);
    }
}

// A shortcut leaves the focus where it is, so the field's check on leaving does not come by
// itself. The second message shows that the button's path checks the date anyway.
TEST_F(ShippingMappingWindow, TheAcceleratorTakesTheClicksPathOverARefusedDate)
{
    tabIntoStartDate(*w);
    QTest::keyClicks(w->dtDataInicio, QStringLiteral("31/02/2024"));
    QTest::keyClick(w->dtDataInicio, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(seams->messages().size(), 1u); // answered as Return would
    ASSERT_TRUE(w->dtDataInicio->hasFocus());

    // Alt+V from the field, as a click on "&Visualiza" would: the same refusal, no run.
    QTest::keyClick(w->dtDataInicio, Qt::Key_V, Qt::AltModifier);
    ASSERT_EQ(seams->messages().size(), 2u);
    EXPECT_TRUE(seams->messages()[1].text.contains(QStringLiteral("não existe"))) << seams->messages()[1].text.toStdString();
    EXPECT_EQ(previews, 0);

    // With a date that is one, the same keys run the preview.
    w->dtDataInicio->selectAll();
    QTest::keyClicks(w->dtDataInicio, QStringLiteral("06/03/2024"));
    QTest::keyClick(w->dtDataInicio, Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(seams->messages().size(), 2u);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Opens the calendar with F4 and picks a day by keyboard: Right moves from 5 to 6 March, and
// Return takes it and closes the popup.
TEST_F(ShippingMappingWindow, TheDropDownCalendarPicksTheDate)
{
    tabIntoStartDate(*w);
    QTest::keyClick(w->dtDataInicio, Qt::Key_F4);
    QWidget* popup = w->dtDataInicio->calendar()->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(w->dtDataInicio->calendar()->selectedDate(), kS1);
    // Months in the module's language, whatever the process's locale.
    const auto* month = w->dtDataInicio->calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_TRUE(month);
    EXPECT_EQ(month->text(), QStringLiteral("março"));
    // The keys reach the calendar's day grid, as they do when it has the focus.
    auto* days = w->dtDataInicio->calendar()->findChild<QAbstractItemView*>();
    ASSERT_TRUE(days);
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(w->dtDataInicio->date(), kS1.addDays(1));
    EXPECT_EQ(w->dtDataInicio->text(), kS1.addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
}

// Locates the 40 "EX" sides on their page and groups them by height. The map is sorted by y, so
// its entries run from the top line to the bottom one: 17 + 17 + 6 = 40.
TEST_F(ShippingMappingWindow, FortySequencesPrintIn17_17_6WithTheirTotal)
{
    w->B_Visualiza->click();
    const int page = pageOf(QStringLiteral("20B"));
    ASSERT_GE(page, 0);
    const auto& p = *document->page(page);
    std::map<int, int> perLine;
    double thirdColumnRight = 0;
    for (int s = 1; s <= 20; ++s) {
        for (const char* b : {"A", "B"}) {
            const report::TextRun* r = p.findText(QString::number(s) + QLatin1String(b));
            ASSERT_NE(r, nullptr) << s << b;
            ++perLine[r->y];
            if (s == 2 && *b == 'A')
                thirdColumnRight = report::Page::rectMm(*r).right();
        }
    }
    ASSERT_EQ(perLine.size(), 3u);
    auto it = perLine.begin();
    EXPECT_EQ(it->second, 17);
    EXPECT_EQ((++it)->second, 17);
    EXPECT_EQ((++it)->second, 6);
    // The order is 1A, 1B, 2A, so sequence 2 side A fills the third column, and its right edge is
    // expected at 12.7 + 22.86 + 7.938 = 43.498 mm.
    EXPECT_NEAR(thirdColumnRight, 12.7 + 22.86 + 7.938, 0.05); // "2A" is the third column
    EXPECT_EQ(plant->perClassification[QStringLiteral("EX")], 40);

    // The EX group's footer total sits at the classification total's place.
    bool found = false;
    // Looks for "40" at a given left edge, 12.7 + 147.393 = 160.093 mm, because the text alone
    // would not show that it is the group's total.
    for (const report::TextRun& r : p.runs())
        if (p.text(r) == QLatin1String("40") && std::abs(report::Page::rectMm(r).left() - (12.7 + 147.393)) < 0.05)
            found = true;
    EXPECT_TRUE(found);
    EXPECT_TRUE(pageTexts(page).contains(QStringLiteral("Seq.")));
}

// Uses side 25A, whose box left from warehouses 1 and 2 on the same day. Without the break both
// entries stand on one page; with it, each stands under its own warehouse.
TEST_F(ShippingMappingWindow, WarehouseAndOriginSifBandsFollowTheCheckBoxes)
{
    // Without the warehouse break the side shipped from two warehouses is listed twice.
    w->chkExibirSIFOrigem->setChecked(true);
    w->B_Visualiza->click();
    EXPECT_EQ(count(QStringLiteral("Almoxarifado:")), 0);
    EXPECT_EQ(count(QStringLiteral("Total por Almoxarifado:")), 0);
    EXPECT_EQ(count(QStringLiteral("25A")), 2);
    EXPECT_EQ(pageTexts(pageOf(QStringLiteral("25A"))).count(QStringLiteral("25A")), 2);
    EXPECT_GT(count(QStringLiteral("SIF Origem:")), 0);

    w->chkExibirSIFOrigem->setChecked(false);
    w->ChkQuebrarPorAlmoxarifado->setChecked(true);
    w->B_Visualiza->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("SIF Origem:")), 0);
    EXPECT_EQ(count(QStringLiteral("25A")), 2);
    const int wh1 = pageOf(QStringLiteral("1 - CAMARA"));
    const int wh2 = pageOf(QStringLiteral("2 - EXPEDICAO"));
    ASSERT_GE(wh1, 0);
    // Warehouse 1 comes first, and the strict comparison also shows that the second one starts on
    // another page.
    ASSERT_GT(wh2, wh1);
    // The warehouse-2 page lists the one side shipped from there and totals it.
    const QStringList t = pageTexts(wh2);
    EXPECT_EQ(t.count(QStringLiteral("25A")), 1);
    EXPECT_TRUE(t.contains(QStringLiteral("Almoxarifado:")));
    EXPECT_TRUE(t.contains(QStringLiteral("Total por Almoxarifado:")));
    EXPECT_EQ(count(QStringLiteral("Total Geral:")), 1);
}

TEST_F(ShippingMappingWindow, ChosenLineNarrowsTheReportAndRunsRebindEachTime)
{
    ASSERT_TRUE(w->selectLine(20));
    w->B_Visualiza->click();
    EXPECT_EQ(pageOf(QStringLiteral("1A")), -1);
    EXPECT_GE(pageOf(QStringLiteral("903A")), 0);
    EXPECT_TRUE(pageTexts(0).contains(QStringLiteral("Linha de Produção: 20 - QUARTEIO")));

    ASSERT_TRUE(w->selectLine(0));
    w->dtDataFim->setDate(kS1); // the second shipping day drops out
    w->B_Visualiza->click();
    EXPECT_EQ(pageOf(QStringLiteral("902A")), -1);
    EXPECT_GE(pageOf(QStringLiteral("903A")), 0);
    EXPECT_TRUE(pageTexts(0).contains(QStringLiteral("Data Expedição: 05/03/2024 a 05/03/2024")));
}

// Closing the data sets takes away the rows behind the line selector. The choice and its caption
// have to come through without them, or the run would fall back to all lines.
TEST_F(ShippingMappingWindow, TheChosenLineHoldsWhenTheLineListIsClosedUnderTheWindow)
{
    ASSERT_TRUE(w->selectLine(20));
    database.closeDataSets(); // what a second DBSync does to an open window
    ASSERT_FALSE(w->Q_Linha.active());
    w->B_Visualiza->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(pageOf(QStringLiteral("1A")), -1);
    EXPECT_GE(pageOf(QStringLiteral("903A")), 0);
    EXPECT_TRUE(pageTexts(0).contains(QStringLiteral("Linha de Produção: 20 - QUARTEIO")));
}

// Takes the print route and checks what remains after the click: no run, but a lists query that is
// still active. The second print has to work from that state.
TEST_F(ShippingMappingWindow, PrintLeavesBothQueriesOpenAndTheNextRunRebinds)
{
    w->B_Imprime->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(printDevice, report::DeviceType::Printer);
    EXPECT_TRUE(w->ppRelatorio.output().allowPrintToFile);
    // The run ends with the press; the lists statement stays open.
    EXPECT_EQ(w->run(), nullptr);
    EXPECT_TRUE(w->Q_RelatorioItem.active());

    // Start and end are now both kS2, so 902A remains and the sides of kS1 have to be gone. Old
    // bind values would bring back "1A".
    w->dtDataInicio->setDate(kS2);
    w->B_Imprime->click();
    EXPECT_EQ(pageOf(QStringLiteral("1A")), -1);
    EXPECT_GE(pageOf(QStringLiteral("902A")), 0);
}

// A period without shipments is no error. The report is still produced, with no group totals, and
// the grand total is null rather than zero because no row contributed to it.
TEST_F(ShippingMappingWindow, EmptyResultProducesNoRowsAndAnEmptyDetail)
{
    w->dtDataInicio->setDate(QDate(2030, 1, 1));
    w->dtDataFim->setDate(QDate(2030, 1, 2));
    w->B_Imprime->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(w->lastRun().masterRows, 0);
    EXPECT_TRUE(w->lastRun().grandTotal.isNull());
    EXPECT_TRUE(w->Q_RelatorioItem.isEmpty());
    EXPECT_EQ(count(QStringLiteral("Total por Classificação:")), 0);
}

// The route throws after generating the pages. The run must be closed on that path as well, since
// a run left open would make the window drop the next press; the second click proves it does not.
TEST_F(ShippingMappingWindow, PreviewErrorStillClosesTheMasterAndButtonsKeepWorking)
{
    failPreview = true;
    w->B_Visualiza->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("ORA-03113")));
    EXPECT_EQ(w->run(), nullptr);
    EXPECT_FALSE(w->runInProgress());
    failPreview = false;
    w->B_Visualiza->click();
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(errors.size(), 1);
}

// Reconnecting gives a session that has not taken the role, so the run fails before it reaches the
// route and previews stays 0.
TEST_F(ShippingMappingWindow, DatabaseErrorStopsTheRunAndTheNextRunWorks)
{
    // A session without the role: the run's first statement is refused.
    database.close();
    database.open();
    w->B_Visualiza->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(previews, 0);
    // Taking the role again on the new session is all that is needed; the same window then runs
    // without being rebuilt.
    db::Query role(QStringLiteral("Data_Base"));
    role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + plant->server.rolePassword());
    role.execSql();
    w->B_Visualiza->click();
    EXPECT_EQ(previews, 1);
}

// Both buttons are clicked from inside the route, while the first run is still in progress. A
// press that got through would raise previews or prints, and the first counter would not stay at
// 1.
TEST_F(ShippingMappingWindow, SecondPressDuringAPreviewIsDropped)
{
    w->previewRoute = [this](report::Report&) {
        ++previews;
        w->B_Imprime->click();
        w->B_Visualiza->click();
    };
    w->B_Visualiza->click();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(prints, 0);
    EXPECT_TRUE(errors.isEmpty());
}

// The first window previews and prints with a single fetch. The second one's source throws, and
// that failed attempt also counts as the one fetch: no retry on the next run, no error shown and
// an empty picture.
TEST_F(ShippingMappingWindow, LogoIsFetchedOncePerWindowEvenWhenTheFirstAttemptFails)
{
    w->B_Visualiza->click();
    w->B_Imprime->click();
    EXPECT_EQ(logoFetches, 1);
    EXPECT_FALSE(w->layout.ppImage1->picture().isNull());
    EXPECT_EQ(document->page(0)->images().size(), 1u);

    auto* other = framework::TF_Print_Form5::create<TF_RMapeamentoExpedicaoSaida>();
    app.adopt(other);
    int attempts = 0;
    // The return type has to be written out, because the body only throws and the lambda would
    // otherwise be deduced to return void.
    other->logoSource = [&]() -> std::optional<QImage> {
        ++attempts;
        throw EDatabaseError(QStringLiteral("ORA-01403: no data found"));
    };
    other->previewRoute = [this](report::Report& r) { produce(r); };
    other->show();
    other->dtDataInicio->setDate(kS1);
    other->B_Visualiza->click();
    other->B_Visualiza->click();
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(other->layout.ppImage1->picture().isNull());
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace

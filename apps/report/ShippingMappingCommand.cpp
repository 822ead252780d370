// valto-report shipping-mapping: the outbound shipping mapping report to a PDF file and its
// master rows to a workbook, through the module's own classes: the host's side of the
// session, DBSync's takeover, the parameter window (offscreen) and its print run. With
// --export-dialog the export dialog opens on the run's query and report for a person to use.

#include "apps/host/HostSession.h"
#include "apps/report/Commands.h"
#include "apps/report/RunnerTexts.h"

#include "framework/QueryWorkbook.h"
#include "framework/U_Preview.h"
#include "module/Module.h"
#include "platform/core/DateParser.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/db/Database.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/refserver/Server.h"
#include "platform/report/Generator.h"
#include "platform/report/PdfDevice.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/UnattendedModalSeams.h"
#include "reports/shipping_mapping/U_RMapeamentoExpedicaoSaida.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>
#include <QToolButton>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace valto::app {

namespace {

struct Options {
    QString settingsPath;
    QDate from;
    QDate to;
    double line = 0;
    bool byWarehouse = false;
    bool showSif = false;
    int language = 1;
    int company = 1;
    QString pdfPath;
    QString xlsxPath;
    bool exportDialog = false;
    QString screenshotDir;
    bool timeFirstPage = false;
    bool again = false;   // --again: the run once more in the same session, timed
    std::optional<QString> find; // --find TEXT: the pages where it stands, with their headings
    bool outline = false; // --outline: bookmarks in --pdf
    bool quiet = false;   // --quiet: no progress on a terminal
};

QDate parseDate(const QString& option, const QString& text)
{
    // The same reading and the same range as the window's date fields: nothing is clamped.
    const auto r = valto::DateParser::parse(text);
    switch (r.status) {
    case valto::DateParser::Status::Ok:
        return r.date;
    case valto::DateParser::Status::OutOfRange:
        throw EInvalidArgument(msg("%1: '%2' is outside the accepted dates %3 to %4")
                                   .arg(option, text, valto::DateParser::format(valto::DateParser::minimum()),
                                        valto::DateParser::format(valto::DateParser::maximum())));
    case valto::DateParser::Status::Impossible:
        throw EInvalidArgument(msg("%1: '%2' is not a date of the calendar").arg(option, text));
    default:
        throw EInvalidArgument(msg("%1: '%2' is not a date DD/MM/YYYY").arg(option, text));
    }
}

Options parse(QStringList args)
{
    Options o;
    bool haveFrom = false, haveTo = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--db-settings"))
            o.settingsPath = takeValue(args, a);
        else if (a == QLatin1String("--from"))
            o.from = parseDate(a, takeValue(args, a)), haveFrom = true;
        else if (a == QLatin1String("--to"))
            o.to = parseDate(a, takeValue(args, a)), haveTo = true;
        else if (a == QLatin1String("--line"))
            o.line = wholeNumber(a, takeValue(args, a));
        else if (a == QLatin1String("--by-warehouse"))
            o.byWarehouse = true;
        else if (a == QLatin1String("--show-sif"))
            o.showSif = true;
        else if (a == QLatin1String("--language"))
            o.language = wholeNumber(a, takeValue(args, a));
        else if (a == QLatin1String("--company"))
            o.company = wholeNumber(a, takeValue(args, a));
        else if (a == QLatin1String("--pdf"))
            o.pdfPath = takeValue(args, a);
        else if (a == QLatin1String("--xlsx"))
            o.xlsxPath = takeValue(args, a);
        else if (a == QLatin1String("--export-dialog"))
            o.exportDialog = true;
        else if (a == QLatin1String("--screenshot"))
            o.screenshotDir = takeValue(args, a);
        else if (a == QLatin1String("--time-first-page"))
            o.timeFirstPage = true;
        else if (a == QLatin1String("--again"))
            o.again = true;
        else if (a == QLatin1String("--find"))
            o.find = takeValue(args, a);
        else if (a == QLatin1String("--outline"))
            o.outline = true;
        else if (a == QLatin1String("--quiet"))
            o.quiet = true;
        else
            throw EInvalidArgument(msg("unknown option '%1'").arg(a));
    }
    if (o.settingsPath.isEmpty())
        throw EInvalidArgument(msg("--db-settings FILE is required"));
    if (!haveFrom || !haveTo)
        throw EInvalidArgument(msg("--from and --to are required"));
    // The window runs such a range and shows an empty report; a batch run would only write one.
    if (o.from > o.to)
        throw EInvalidArgument(msg("--from %1 is after --to %2: the start date comes first")
                                   .arg(DateParser::format(o.from), DateParser::format(o.to)));
    if (o.find && o.find->trimmed().isEmpty())
        throw EInvalidArgument(msg("--find needs a text to look for"));
    if (o.pdfPath.isEmpty() && o.xlsxPath.isEmpty() && !o.exportDialog && !o.find)
        throw EInvalidArgument(msg("--pdf OUT.pdf, --xlsx OUT.xlsx, --find TEXT or --export-dialog is required"));
    if (o.language < 1 || o.language > 3)
        throw EInvalidArgument(msg("--language: 1 Portuguese, 2 Spanish or 3 English"));
    return o;
}

// The suite's side before DBSync: its own connection with role, national settings and
// company, and the session rows left for the module.
std::unique_ptr<db::Database> hostConnection(const db::DeploymentSettings& settings, const Options& o)
{
    auto database = host::openHostConnection(settings, QStringLiteral("VALTO_HOST"), o.company);
    host::writeSessionRows(*database, host::moduleSessionRows(settings, o.language, o.company));
    return database;
}

const QString kParameterShot = QStringLiteral("parameter-window.png");
const QString kPreviewShot = QStringLiteral("preview-first-page.png");

// The same file under any spelling: links, "..", another path to the folder.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// An output written over the settings or the database would silently destroy them; refused,
// whichever name or link reaches them.
void refuseOutputsOverInputs(const Options& o, const QString& settingsPath, const db::DeploymentSettings& settings)
{
    QStringList inputs{settingsPath};
    if (!settings.serverName.isEmpty() && !settings.isPostgres())
        inputs << settings.serverName << settings.serverName + QStringLiteral("-wal")
               << settings.serverName + QStringLiteral("-shm");
    QList<std::pair<QString, QString>> outputs;
    if (!o.pdfPath.isEmpty())
        outputs.append({QStringLiteral("--pdf"), o.pdfPath});
    if (!o.xlsxPath.isEmpty())
        outputs.append({QStringLiteral("--xlsx"), o.xlsxPath});
    if (!o.screenshotDir.isEmpty())
        for (const QString& shot : {kParameterShot, kPreviewShot})
            outputs.append({QStringLiteral("--screenshot"), QDir(o.screenshotDir).filePath(shot)});
    for (const auto& [option, output] : outputs)
        for (const QString& input : inputs)
            if (sameFile(output, input))
                throw EInvalidArgument(msg("%1: '%2' is an input of this run (%3); choose another file")
                                           .arg(option, output, QDir::cleanPath(input)));
    // Two outputs on one file: the second would silently replace the first.
    for (qsizetype i = 0; i < outputs.size(); ++i)
        for (qsizetype j = i + 1; j < outputs.size(); ++j)
            if (QFileInfo(outputs[i].second).absoluteFilePath() == QFileInfo(outputs[j].second).absoluteFilePath()
                || sameFile(outputs[i].second, outputs[j].second))
                throw EInvalidArgument(msg("%1 and %2 name the same file '%3'; give each its own")
                                           .arg(outputs[i].first, outputs[j].first, outputs[j].second));
}

void saveShot(QWidget& widget, const QString& dir, const QString& name)
{
    const QString path = QDir(dir).filePath(name);
    if (!widget.grab().save(path))
        throw Exception(msg("Cannot write the screenshot %1").arg(path));
}

// Grabs the preview window once its first page is shown.
void screenshotPreview(shipping_mapping::TF_RMapeamentoExpedicaoSaida& window, const QString& dir)
{
    auto unattended = std::make_unique<ui::UnattendedModalSeams>();
    std::optional<QString> failure;
    unattended->queueModalAction([dir, &failure](QWidget& preview) {
        preview.resize(1000, 1200);
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        try {
            saveShot(preview, dir, kPreviewShot);
        } catch (const Exception& e) {
            failure = e.message();
        }
        return ui::ModalRejected;
    });
    auto previous = ui::setSeams(std::move(unattended));
    const ScopeGuard restore([&previous] { ui::setSeams(std::move(previous)); });
    window.B_Visualiza->click();
    if (failure)
        throw Exception(*failure);
}

// Produces the report once more with its text indexed and prints every hit of `text`: the
// page and the group headings over it. Returns the number of hits. `produced` runs between
// the production and the first line.
int printHits(report::Report& report, const QString& text, QTextStream& out, const std::function<void()>& produced)
{
    report::Generator::Options options;
    options.keepPages = false;
    options.indexText = true;
    report::Generator generator(report, options);
    generator.run();
    if (produced)
        produced();
    const auto document = generator.document();
    QElapsedTimer timer;
    timer.start();
    const std::vector<report::TextHit> hits = document->textIndex().find(text);
    const qint64 searchMs = timer.elapsed();
    report::GroupTrail trail(document->groupStarts(), static_cast<int>(report.groups().size()));
    for (const report::TextHit& hit : hits)
        out << msg("page %1: ").arg(hit.page + 1) << trail.at(hit.page, hit.boxes.front().top()).join(QStringLiteral(" | "))
            << '\n';
    out << "shipping-mapping: "
        << msg("%1 hits of \"%2\" on %3 pages, search %4 ms")
               .arg(QString::number(hits.size()), text, QString::number(document->textIndex().pageCount()),
                    QString::number(searchMs))
        << '\n';
    out.flush();
    return static_cast<int>(hits.size());
}

// The window's parameters as the options give them; a line the user may not see is refused
// with the lines there are.
void setParameters(shipping_mapping::TF_RMapeamentoExpedicaoSaida& window, const Options& o)
{
    if (!window.selectLine(o.line)) {
        QStringList lines;   // "101 - ABATE E QUARTEIO", ...; "all lines" is the absence of --line
        for (int i = 0; i < window.dblLinhaProducao->count(); ++i)
            if (window.dblLinhaProducao->itemData(i).toDouble() != 0)
                lines << window.dblLinhaProducao->itemText(i);
        throw EInvalidArgument(msg("--line: no active production line %1 for this user; the lines are: %2")
                                   .arg(o.line)
                                   .arg(lines.isEmpty() ? msg("none") : lines.join(QStringLiteral(", "))));
    }
    window.dtDataInicio->setDate(o.from);
    window.dtDataFim->setDate(o.to);
    window.ChkQuebrarPorAlmoxarifado->setChecked(o.byWarehouse);
    window.chkExibirSIFOrigem->setChecked(o.showSif);
}

// The last run's master from its one statement, as an export takes it: the report read it in
// pieces.
db::Query& wholeMaster(shipping_mapping::TF_RMapeamentoExpedicaoSaida& window)
{
    if (!window.Q_Relatorio.active())
        window.Q_Relatorio.open();
    return window.Q_Relatorio;
}

void writeWorkbook(shipping_mapping::TF_RMapeamentoExpedicaoSaida& window, const QString& path, QTextStream& out)
{
    const QString xlsxPath = QFileInfo(path).absoluteFilePath();
    QElapsedTimer timer;
    timer.start();
    const int written = framework::writeQueryWorkbook(wholeMaster(window), xlsxPath);
    out << "shipping-mapping: " << xlsxPath << ": "
        << msg("%1 rows in sheet \"%2\", %3 ms").arg(written).arg(framework::kExportSheetName).arg(timer.elapsed())
        << '\n';
    out.flush();
}

// The run's progress on a terminal: the shipping day the report stands on of the run's days
// (and the line, when there are several) and the pages made so far. Redrawn in place at most
// ten times a second; the last state stays on its line when the run ends.
class TerminalProgress {
public:
    TerminalProgress(shipping_mapping::TF_RMapeamentoExpedicaoSaida& window, const Options& o)
        : m_window(window), m_first(DateTime::fromDate(o.from).days()),
          m_days(static_cast<int>(o.from.daysTo(o.to)) + 1)
    {
        report::Report& report = window.ppRelatorio;
        // Chained after the layout's own events: each production of the report starts at page 0.
        report.onBeforePrint([this](report::Report& r) {
            if (m_before)
                m_before(r);
            m_pages = 0;
        });
        report::Band& footer = report.pageFooter();
        footer.onAfterPrint([this](report::Band& b) {
            if (m_after)
                m_after(b);
            ++m_pages;
            if (m_shown.isValid() && m_shown.elapsed() < 100)
                return;
            m_shown.start();
            draw(false);
        });
    }
    // The layout's own events again: later runs of the window show no progress.
    ~TerminalProgress()
    {
        if (m_lineOpen)   // a run that failed: its error starts on a line of its own
            QTextStream(stderr) << '\n';
        m_window.ppRelatorio.onBeforePrint(m_before);
        m_window.ppRelatorio.pageFooter().onAfterPrint(m_after);
    }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void finish() { draw(true); }

private:
    void draw(bool last)
    {
        QString line;
        shipping_mapping::ShippingRun* run = m_window.run();
        db::Query* piece = run ? run->master().current() : nullptr;
        if (last || !piece) {
            line = msg("%1 of %2 days, %3 pages").arg(m_days).arg(m_days).arg(m_pages);
        } else {
            const double day = shipping_mapping::MasterRow::current(*piece)
                                   .shippingDay.truncated().days();
            const int lines = run->master().lineCount();
            if (lines > 1)
                line = msg("line %1 of %2, ").arg(run->master().lineIndex() + 1).arg(lines);
            line += msg("day %1 of %2, %3 pages").arg(static_cast<int>(day - m_first) + 1).arg(m_days).arg(m_pages);
        }
        // Back to the line's start, the text, the rest of the line cleared.
        QTextStream err(stderr);
        err << "\rvalto-report: " << line << "\x1b[K" << (last ? "\n" : "");
        err.flush();
        m_lineOpen = !last;
    }

    shipping_mapping::TF_RMapeamentoExpedicaoSaida& m_window;
    report::Report::Event m_before = m_window.ppRelatorio.beforePrint();
    report::Band::Event m_after = m_window.ppRelatorio.pageFooter().afterPrint();
    double m_first;
    int m_days;
    int m_pages = 0;
    QElapsedTimer m_shown;
    bool m_lineOpen = false;
};

// What the window's print route writes to, for as long as the window may print (--again).
struct PrintRun {
    QString pdfPath;
    int pages = 0;
    int hits = 0;
    std::optional<TerminalProgress> progress;
};

// The print run as the window's "Imprime" makes it: the PDF and the search, with progress on
// a terminal, and the run's line. `run` and `out` must outlive the window's later runs.
void printRun(shipping_mapping::TF_RMapeamentoExpedicaoSaida& window, const Options& o,
              const std::optional<QString>& failure, QTextStream& out, PrintRun& run)
{
    run.pdfPath = o.pdfPath.isEmpty() ? QString() : QFileInfo(o.pdfPath).absoluteFilePath();
    // Without --pdf the print run still opens the report's queries, and prints nothing.
    if (!o.quiet && ::isatty(STDERR_FILENO))
        run.progress.emplace(window, o);
    window.printRoute = [&o, &out, &run](report::Report& report) {
        auto& [pdfPath, pages, hits, progress] = run;
        if (o.outline)
            report.preview().outline = true;
        const auto produced = [&progress] {
            if (progress)
                progress->finish();
        };
        if (!pdfPath.isEmpty()) {
            pages = report::PdfDevice::print(report, pdfPath);
            produced();
        }
        if (o.find)
            hits = printHits(report, *o.find, out, produced);
    };
    QElapsedTimer timer;
    timer.start();
    window.B_Imprime->click();
    const qint64 ms = timer.elapsed();
    if (failure)
        throw Exception(*failure);
    run.progress.reset();

    // The print run read every piece: its figures are the whole run's.
    const shipping_mapping::RunFigures& figures = window.lastRun();
    // The pages are the PDF's; a run without one produced pages for the search only, which
    // its own line counts.
    out << "shipping-mapping: ";
    if (!run.pdfPath.isEmpty())
        out << run.pdfPath << ": " << msg("%1 pages, ").arg(run.pages);
    out << msg("%1 master rows in %2 pieces, each one statement with its lists, total %3 sides, %4 lists read again, %5 ms")
               .arg(figures.masterRows)
               .arg(figures.piecesRead)
               .arg(QString::number(figures.grandTotal.toDouble(), 'f', 0))
               .arg(figures.listStatements)
               .arg(ms)
        << '\n';
    out.flush();
}

// What a preview user waits for: the run's queries and the first page.
void timeFirstPage(shipping_mapping::TF_RMapeamentoExpedicaoSaida& window, const std::optional<QString>& failure,
                   QTextStream& out)
{
    QElapsedTimer timer;
    qint64 firstPageMs = -1;
    window.previewRoute = [&](report::Report& report) {
        report::Generator generator(report);
        generator.nextPage();
        firstPageMs = timer.elapsed();
    };
    timer.start();
    window.B_Visualiza->click();
    if (failure)
        throw Exception(*failure);
    out << "shipping-mapping: " << msg("first preview page after %1 ms").arg(firstPageMs) << '\n';
    out.flush();
}

} // namespace

int shippingMapping(const QStringList& args)
{
    Options o;
    try {
        o = parse(args);
    } catch (const EInvalidArgument& e) {
        // A command line that cannot run, as the usage errors are.
        QTextStream(stderr) << "valto-report shipping-mapping: " << e.message() << '\n';
        return 2;
    }
    QTextStream out(stdout);

    // The data module and the report read the deployment settings from here.
    const QString settingsPath = QFileInfo(o.settingsPath).absoluteFilePath();
    qputenv("VALTO_SETTINGS", QFile::encodeName(settingsPath));
    const db::DeploymentSettings settings = db::DeploymentSettings::load(settingsPath);
    refuseOutputsOverInputs(o, settingsPath, settings);
    if (!o.screenshotDir.isEmpty() && !QDir().mkpath(o.screenshotDir))
        throw EInvalidArgument(msg("--screenshot: cannot create the folder %1").arg(o.screenshotDir));

    refserver::install();
    const std::unique_ptr<db::Database> host = hostConnection(settings, o);

    module::Module module;
    QPointer<QWidget> windowRef;
    // On every way out: the window's queries go before the connection they run on, and the
    // module is shut down as the host would (unload without LibExit is an error box).
    const ScopeGuard shutdown([&module, &windowRef] {
        delete windowRef.data();
        if (!module.tornDown())
            module.LibExit();
    });
    module.DBSync(host->handle());
    // Errors of the run come back here instead of an error box.
    std::optional<QString> failure;
    module.application().setExceptionHook([&](const Exception& e) {
        if (!failure)
            failure = e.message();
    });

    auto* window = framework::TF_Print_Form5::create<shipping_mapping::TF_RMapeamentoExpedicaoSaida>();
    module.application().adopt(window);
    windowRef = window;
    window->show(); // offscreen: the show steps run as for the user
    if (failure)
        throw Exception(*failure);
    setParameters(*window, o);

    if (!o.screenshotDir.isEmpty())
        saveShot(*window, o.screenshotDir, kParameterShot);

    PrintRun run;
    printRun(*window, o, failure, out, run);
    QElapsedTimer timer;

    if (o.again) {
        // The suite's users keep their connection from report to report: the server has
        // its session's caches by then, which a first run in a new session fills.
        timer.start();
        window->B_Imprime->click();
        if (failure)
            throw Exception(*failure);
        out << "shipping-mapping: " << msg("again in the same session after %1 ms").arg(timer.elapsed()) << '\n';
        out.flush();
    }

    if (!o.xlsxPath.isEmpty())
        writeWorkbook(*window, o.xlsxPath, out);

    if (o.timeFirstPage)
        timeFirstPage(*window, failure, out);

    if (!o.screenshotDir.isEmpty()) {
        screenshotPreview(*window, o.screenshotDir);
        if (failure)
            throw Exception(*failure);
        out << "shipping-mapping: " << msg("screenshots in %1").arg(QDir(o.screenshotDir).absolutePath()) << '\n';
    }

    if (o.exportDialog) {
        // A person is at the dialog now: errors are shown to them, as the module's hook would.
        module.application().setExceptionHook([](const Exception& e) {
            ui::seams().message(ui::MessageKind::Error, QString(), e.message(), ui::MessageButtons::Ok);
        });
        window->hide();
        // The report exported is a run of its own, as a press makes one.
        window->duringRun([&] { window->exportar_relatorio(wholeMaster(*window), window->ppRelatorio, 0); });
    }
    return o.find && run.hits == 0 ? 1 : 0;
}

} // namespace valto::app

// How long the preview of the shipping report holds up the event loop on a demo plant. The
// report window's preview is pressed as a user presses it; in the preview the user goes to the
// last page at once (and, with the aids, looks for a text), and generation runs to its end
// while a probe watches the loop. The preview's aids (thumbnails, outline, find box) off and on.
// Per run: the pages, the seconds from the press to the last page, the longest stall outside
// database statements from the press to the preview's first turn and during generation, and
// the longest single statement.
// Usage: bench_preview INI FROM TO [off|on|both]   (dates dd/mm/yyyy; INI from `valto-report demo-db`)

#include "apps/host/HostSession.h"
#include "framework/C_Print_Form5.h"
#include "framework/U_Preview.h"
#include "module/Module.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/LoopStallProbe.h"
#include "platform/core/ScopeGuard.h"
#include "platform/db/Database.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/refserver/Server.h"
#include "platform/report/Page.h"
#include "platform/report/Report.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/UnattendedModalSeams.h"
#include "reports/shipping_mapping/U_RMapeamentoExpedicaoSaida.h"
#include "bench/Usage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryFile>
#include <QTextStream>
#include <QToolButton>

#include <optional>

using namespace valto;

namespace {

struct Figures {
    int pages = 0;
    double seconds = 0;
    double openingStallMs = 0;
    double generationStallMs = 0;
    double longestStatementMs = 0;
    int turns = 0;
};

// Inside the modal preview: the reader's moves, then the loop turned until the last page.
Figures watchGeneration(framework::TF_Preview& preview, LoopStallProbe& probe, const QElapsedTimer& sincePress,
                        bool aids)
{
    Figures f;
    QApplication::processEvents();
    probe.stop();
    f.openingStallMs = probe.longestStallMs();
    f.longestStatementMs = probe.longestStatementMs();
    probe.start();
    if (aids) {
        preview.E_Localiza->setText(QStringLiteral("TRASEIRO"));
        preview.B_Proxima->click();
    }
    preview.SpeedButton6->click(); // the last page, while pages are still being made
    while (preview.ppViewer1->generating())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The last page's own paint and the thumbnails' last drawing.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    probe.stop();
    f.seconds = double(sincePress.nsecsElapsed()) / 1e9;
    if (const auto document = preview.ppViewer1->document())
        f.pages = document->pageCount();
    f.generationStallMs = probe.longestStallMs();
    f.longestStatementMs = std::max(f.longestStatementMs, probe.longestStatementMs());
    f.turns = probe.turns();
    return f;
}

Figures previewRun(shipping_mapping::TF_RMapeamentoExpedicaoSaida& window, bool aids,
                   const std::optional<QString>& failure)
{
    report::PreviewOptions& settings = window.ppRelatorio.preview();
    settings.thumbnails = aids;
    settings.outline = aids;
    settings.textSearch = aids;
    LoopStallProbe probe;
    QElapsedTimer sincePress;
    Figures figures;
    auto unattended = std::make_unique<ui::UnattendedModalSeams>();
    unattended->queueModalAction([&](QWidget& w) {
        if (auto* preview = qobject_cast<framework::TF_Preview*>(&w))
            figures = watchGeneration(*preview, probe, sincePress, aids);
        return ui::ModalRejected;
    });
    auto previous = ui::setSeams(std::move(unattended));
    const ScopeGuard restore([&previous] { ui::setSeams(std::move(previous)); });
    sincePress.start();
    probe.start();
    window.B_Visualiza->click();
    if (failure)
        throw Exception(*failure);
    return figures;
}

QString ms(double v) { return QString::number(v, 'f', 1); }

} // namespace

const char kUsage[] = "usage: bench_preview INI FROM TO [off|on|both]\n"
                      "  previews the shipping report on the database INI names, shipping dates FROM to TO\n"
                      "  (DD/MM/YYYY), with the preview's aids off, on or both (default), and prints the longest\n"
                      "  stall of the event loop outside database statements and the longest statement\n";

int main(int argc, char** argv)
{
    if (valto::bench::answeredHelp(argc, argv, kUsage))
        return 0;
    // A full-HD screen without a display: the preview opens maximised on it, as on a desk.
    QTemporaryFile screen(QDir::temp().filePath(QStringLiteral("bench_preview_screen.XXXXXX.json")));
    if (!screen.open())
        return 2;
    screen.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screen.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    QTextStream out(stdout);
    if (a.size() < 4 || a.size() > 5) {
        out << kUsage;
        return 2;
    }
    const QString ini = QFileInfo(a[1]).absoluteFilePath();
    const QDate from = QDate::fromString(a[2], QStringLiteral("dd/MM/yyyy"));
    const QDate to = QDate::fromString(a[3], QStringLiteral("dd/MM/yyyy"));
    const QString which = a.size() == 5 ? a[4] : QStringLiteral("both");
    qputenv("VALTO_SETTINGS", QFile::encodeName(ini));
    const db::DeploymentSettings settings = db::DeploymentSettings::load(ini);
    refserver::install();
    const std::unique_ptr<db::Database> host = host::openHostConnection(settings, QStringLiteral("VALTO_HOST"), 1);
    host::writeSessionRows(*host, host::moduleSessionRows(settings, 1, 1));

    module::Module module;
    QPointer<QWidget> windowRef;
    const ScopeGuard shutdown([&module, &windowRef] {
        delete windowRef.data();
        if (!module.tornDown())
            module.LibExit();
    });
    module.DBSync(host->handle());
    std::optional<QString> failure;
    module.application().setExceptionHook([&](const Exception& e) {
        if (!failure)
            failure = e.message();
    });
    auto* window = framework::TF_Print_Form5::create<shipping_mapping::TF_RMapeamentoExpedicaoSaida>();
    module.application().adopt(window);
    windowRef = window;
    window->show();
    window->selectLine(0);
    window->dtDataInicio->setDate(from);
    window->dtDataFim->setDate(to);

    out << "aids  pages  last_page_s  open_stall_ms  gen_stall_ms  longest_statement_ms  turns\n";
    for (const bool aids : {false, true}) {
        if ((aids && which == QLatin1String("off")) || (!aids && which == QLatin1String("on")))
            continue;
        const Figures f = previewRun(*window, aids, failure);
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(aids ? "on" : "off", -4)
                   .arg(f.pages, 6)
                   .arg(QString::number(f.seconds, 'f', 2), 12)
                   .arg(ms(f.openingStallMs), 14)
                   .arg(ms(f.generationStallMs), 13)
                   .arg(ms(f.longestStatementMs), 21)
                   .arg(f.turns, 6);
        out.flush();
    }
    return 0;
}

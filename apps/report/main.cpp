// valto-report: command-line tools around the report module (demo database, batch runs).

#include "apps/report/Commands.h"
#include "platform/core/Exception.h"
#include "platform/core/OutputFile.h"

#include <QApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <span>
#include <string_view>

int valto::app::wholeNumber(const QString& option, const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        throw valto::EInvalidArgument(QStringLiteral("%1: '%2' is not a whole number").arg(option, text));
    return n;
}

namespace {

using valto::app::Command;

const Command kCommands[] = {
    {"demo-db", "DIR [--seed N] [--scale N] [--force]",
     "create a reference database with a demo meat plant, and its settings files, in DIR", valto::app::demoDb},
    {"shipping-mapping",
     "--db-settings FILE --from DD/MM/YYYY --to DD/MM/YYYY [--line ID] [--by-warehouse] [--show-sif] "
     "[--language N] [--company N] [--pdf OUT.pdf] [--xlsx OUT.xlsx] [--export-dialog] [--screenshot DIR] "
     "[--time-first-page]",
     "write the outbound shipping mapping report to a PDF file and/or its master rows to a workbook "
     "(optionally PNGs of the window and preview); --export-dialog opens the export dialog on a display",
     valto::app::shippingMapping},
    {"lookup",
     "basic|word|word5|multi --db-settings FILE [--sql TEXT] [--result-field N] [--default-field N] "
     "[--default-operator N] [--order-field NAME] [--single] [--active-field NAME] [--company N] "
     "[--screenshot DIR] [--answer STEPS]",
     "open a lookup dialog and print the chosen value(s); exit 1 on cancel, 2 when the lookup failed.\n"
     "      Without --sql a demo statement per kind. STEPS, separated by ';', play the dialog without a\n"
     "      display: search=TEXT, field=NAME, op=OPERATOR, row=N, mark=N[,N...], sort=N (column title),\n"
     "      all, none, invert, active, inactive (situation boxes), then ok or cancel",
     valto::app::lookup},
};

int usage(FILE* out)
{
    QTextStream s(out);
    s << "usage: valto-report <command> [arguments]\n\ncommands:\n";
    for (const Command& c : std::span(kCommands))
        s << "  " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
    return out == stderr ? 2 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A batch tool: no display needed unless the caller asks for one, or for a window: the
    // export dialog, or a lookup that plays no script.
    bool wantsWindow = false;
    for (int i = 1; i < argc; ++i)
        wantsWindow = wantsWindow || std::string_view(argv[i]) == "--export-dialog";
    if (argc > 1 && std::string_view(argv[1]) == "lookup" && !qEnvironmentVariableIsEmpty("DISPLAY"))
        wantsWindow = std::none_of(argv + 2, argv + argc, [](const char* a) {
            return std::string_view(a) == "--answer" || std::string_view(a) == "--screenshot";
        });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !wantsWindow)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    valto::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(stderr);
    const QString name = args.takeFirst();
    if (name == QLatin1String("-h") || name == QLatin1String("--help") || name == QLatin1String("help"))
        return usage(stdout);
    for (const Command& c : std::span(kCommands)) {
        if (name != QLatin1String(c.name))
            continue;
        try {
            return c.run(args);
        } catch (const valto::Exception& e) {
            QTextStream(stderr) << "valto-report " << name << ": " << e.message() << '\n';
            return 1;
        } catch (const std::exception& e) {
            QTextStream(stderr) << "valto-report " << name << ": " << e.what() << '\n';
            return 1;
        }
    }
    QTextStream(stderr) << "valto-report: unknown command '" << name << "'\n";
    return usage(stderr);
}

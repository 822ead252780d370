// valto-report: command-line tools around the report module (demo database, batch runs).

#include "apps/report/Commands.h"
#include "platform/core/Exception.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <span>
#include <string_view>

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
    // A batch tool: no display needed unless the caller asks for one, or for a window.
    bool wantsWindow = false;
    for (int i = 1; i < argc; ++i)
        wantsWindow = wantsWindow || std::string_view(argv[i]) == "--export-dialog";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !wantsWindow)
        qputenv("QT_QPA_PLATFORM", "offscreen");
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

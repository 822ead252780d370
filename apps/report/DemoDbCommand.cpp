#include "apps/report/Commands.h"

#include "platform/core/Exception.h"
#include "platform/demoplant/DemoPlant.h"
#include "platform/refserver/ReferenceDatabase.h"
#include "platform/refserver/Server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

namespace valto::app {

namespace {

const QString kDatabaseFile = QStringLiteral("valto-demo.db");
const QString kSettingsFile = QStringLiteral("valto.ini");
const QString kManagerSettingsFile = QStringLiteral("valto-gerencia.ini");

struct Options {
    QString dir;
    demoplant::DemoOptions demo;
    bool force = false;
};

int positiveNumber(const QStringList& args, int& i, const QString& option)
{
    if (i + 1 >= args.size())
        throw EInvalidArgument(QStringLiteral("%1 needs a number").arg(option));
    bool ok = false;
    const int value = args[++i].toInt(&ok);
    if (!ok || value < 0)
        throw EInvalidArgument(QStringLiteral("%1: '%2' is not a number >= 0").arg(option, args[i]));
    return value;
}

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--seed")) {
            o.demo.seed = quint64(positiveNumber(args, i, a));
        } else if (a == QLatin1String("--scale")) {
            o.demo.scale = positiveNumber(args, i, a);
            if (o.demo.scale < 1)
                throw EInvalidArgument(QStringLiteral("--scale must be 1 or more"));
        } else if (a == QLatin1String("--force")) {
            o.force = true;
        } else if (a.startsWith(QLatin1Char('-'))) {
            throw EInvalidArgument(QStringLiteral("unknown option %1").arg(a));
        } else if (o.dir.isEmpty()) {
            o.dir = a;
        } else {
            throw EInvalidArgument(QStringLiteral("one folder only (got '%1' and '%2')").arg(o.dir, a));
        }
    }
    if (o.dir.isEmpty())
        throw EInvalidArgument(QStringLiteral("usage: valto-report demo-db DIR [--seed N] [--scale N] [--force]"));
    return o;
}

QString number(qint64 n)
{
    static const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
    return pt.toString(n);
}

} // namespace

int demoDb(const QStringList& args)
{
    const Options o = parse(args);
    QDir dir(o.dir);
    if (!dir.exists() && !QDir().mkpath(o.dir))
        throw EInvalidArgument(QStringLiteral("cannot create the folder %1").arg(o.dir));
    const QString dbPath = dir.filePath(kDatabaseFile);
    if (QFileInfo::exists(dbPath) && !o.force)
        throw EInvalidArgument(QStringLiteral("%1 already exists (use --force to replace it)").arg(dbPath));

    QElapsedTimer timer;
    timer.start();
    // Built beside the target and renamed at the end, so a failed run leaves the old one alone.
    const QString tmpPath = dbPath + QStringLiteral(".new");
    QFile::remove(tmpPath);
    const QString mainPassword = refserver::generatePassword(20);
    const QString managerPassword = refserver::generatePassword(20);
    const QString rolePassword = refserver::generatePassword(29);
    const QList<refserver::Account> accounts = {
        {QStringLiteral("VALTO_APP"), mainPassword, {1, 2}},
        {QStringLiteral("GERENCIA"), managerPassword, {1, 2, 3}},
    };
    demoplant::DemoSummary summary;
    try {
        refserver::createReferenceDatabase(tmpPath, rolePassword, accounts,
                                           [&](sqlite3* db) { summary = demoplant::writeDemoPlant(db, o.demo); });
    } catch (...) {
        QFile::remove(tmpPath);
        throw;
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(dbPath + QLatin1String(suffix));
    if (!QFile::rename(tmpPath, dbPath))
        throw EInvalidArgument(QStringLiteral("cannot move the new database to %1").arg(dbPath));
    // Relative paths: the folder can be moved or copied as a whole.
    refserver::writeSettings(dir.filePath(kSettingsFile), kDatabaseFile, QStringLiteral("VALTO_APP"), mainPassword,
                             rolePassword);
    refserver::writeSettings(dir.filePath(kManagerSettingsFile), kDatabaseFile, QStringLiteral("GERENCIA"),
                             managerPassword, rolePassword);
    const double seconds = double(timer.elapsed()) / 1000.0;

    QTextStream out(stdout);
    const auto date = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    out << "Banco de demonstração: " << QDir::cleanPath(dbPath) << " (semente " << o.demo.seed << ", escala "
        << o.demo.scale << ")\n";
    out << "Configurações (somente o dono lê): " << kSettingsFile << " (conta VALTO_APP, empresas 1 e 2), "
        << kManagerSettingsFile << " (conta GERENCIA, todas as empresas)\n";
    out << "Empresas: " << summary.companies.size() << '\n';
    for (const auto& c : summary.companies) {
        out << "  " << qSetFieldWidth(2) << c.code << qSetFieldWidth(0) << "  " << c.name << " - SIF " << c.sif
            << " - " << c.city << "/" << c.state << " - "
            << (c.logoFormat.isEmpty() ? QStringLiteral("sem logotipo") : QStringLiteral("logotipo ") + c.logoFormat)
            << '\n';
    }
    out << "Linhas de produção: " << summary.lines << " (" << summary.inactiveLines << " inativa)\n";
    out << "Registros de abate: " << number(summary.slaughterRecords) << ", lotes (caixas): " << number(summary.lots)
        << '\n';
    out << "Abate de " << date(summary.firstSlaughter) << " a " << date(summary.lastSlaughter) << ", expedição de "
        << date(summary.firstShipping) << " a " << date(summary.lastShipping) << '\n';
    out << "Meias-carcaças expedidas por classificação (todas as empresas e linhas):\n";
    for (auto it = summary.shippedSidesByClassification.cbegin(); it != summary.shippedSidesByClassification.cend(); ++it)
        out << "  " << qSetFieldWidth(16) << Qt::left << it.key() << qSetFieldWidth(10) << Qt::right
            << number(it.value()) << qSetFieldWidth(0) << '\n';
    out << "  " << qSetFieldWidth(16) << Qt::left << "Total" << qSetFieldWidth(10) << Qt::right
        << number(summary.shippedSides()) << qSetFieldWidth(0) << Qt::left << '\n';
    out << "Casos cobertos:\n";
    for (auto it = summary.cases.cbegin(); it != summary.cases.cend(); ++it)
        out << "  " << it.key() << ": " << number(it.value()) << '\n';
    out << "Gerado em " << QLocale(QLocale::Portuguese, QLocale::Brazil).toString(seconds, 'f', 1) << " s\n";
    return 0;
}

} // namespace valto::app

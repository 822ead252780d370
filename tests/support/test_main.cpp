// Test entry point: a QApplication on the offscreen platform with fixed locale, so widget
// tests run headless and number/date texts do not depend on the machine.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// VALTO_PG_CLUSTER=tls: this run's cluster is the TLS one scripts/run-tests.sh describes in
// VALTO_PG_TLS_*; without it the PostgreSQL half is skipped.
void pickTestCluster()
{
    if (qEnvironmentVariable("VALTO_PG_CLUSTER") != u"tls")
        return;
    for (const char* name : {"HOST", "PORT", "ADMIN", "ADMIN_PASSFILE", "LOG", "SSLROOTCERT", "SSLMODE"}) {
        const QByteArray from = QByteArray("VALTO_PG_TLS_") + name;
        const QByteArray to = QByteArray("VALTO_PG_") + name;
        if (qEnvironmentVariableIsSet(from.constData()))
            qputenv(to.constData(), qgetenv(from.constData()));
        else
            qunsetenv(to.constData());
    }
}

} // namespace

int main(int argc, char** argv)
{
    pickTestCluster();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// valto-report shipping-mapping: what it does with the dates it is given.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Hands shipping-mapping four unusable start dates, one child process each, and expects a failing
// exit code, a message with both the option and the reason, and no PDF.
TEST(ShippingMappingCommand, DatesOutsideTheAcceptedRangeAreRefusedNotClamped)
{
    QTemporaryDir tmp;
    const QString pdf = QDir(tmp.path()).filePath(QStringLiteral("out.pdf"));
    const struct {
        const char* from;
        const char* says;
    } cases[] = {
        {"01/01/0001", "outside the accepted dates 01/01/1900 to 31/12/9999"},
        {"13/09/1752", "outside the accepted dates"},
        {"31/02/2024", "not a date of the calendar"},
        {"2024-03-06", "not a date DD/MM/YYYY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        QProcess p;
        // No valto.ini exists in this folder, so a run that complained about its settings in place
        // of the date would fail the message check.
        p.start(qEnvironmentVariable("VALTO_BIN_DIR") + QStringLiteral("/valto-report"),
                {"shipping-mapping", "--db-settings", QDir(tmp.path()).filePath("valto.ini"), "--from", c.from,
                 "--to", "06/03/2024", "--pdf", pdf});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(err.contains(QStringLiteral("--from")) && err.contains(QString::fromLatin1(c.says)))
            << err.toStdString();
    }
    // One check is enough for the four runs, as they all name the same PDF.
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

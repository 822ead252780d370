// What the runner says on a terminal and off it: its version, refusals that name what is
// wrong, summaries that say what was made, its progress, and the system's language.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace {

// Runs the programs in a chosen language and checks what they write, with stderr either on a pipe
// or on a pseudo-terminal. inLanguage() sets up the child's environment, and run() starts the
// child and, given a Terminal, keeps emptying it while it waits. The table test pairs command
// lines with an exit code, a stream and fragments of the text. The RunnerOnATerminal tests share
// one demo database, made once before them, and compare the progress on stderr with the summary on
// stdout.
struct Said {
    int exitCode;
    QString out, err;
};

// The system's language as the environment gives it; LANG only, nothing else set.
QProcessEnvironment inLanguage(const char* lang)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These take precedence over LANG, so one inherited from the caller would decide the language
    // in its place.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    return env;
}

// A pseudo-terminal for the child's stderr; what the child wrote there is read back.
class Terminal {
public:
    // On failure it returns early with m_slave still -1, which ok() reports; check ok() before
    // relying on the terminal. The slave's name can be opened only after grantpt and unlockpt.
    // O_NOCTTY keeps this terminal from becoming the test process's controlling one.
    Terminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slaveName = QString::fromLocal8Bit(::ptsname(m_master));
        // Kept open here too: the terminal stays up after the child has gone.
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    // The two are tested apart because setup can stop with the master open and no slave.
    ~Terminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    // The slave is opened last, so a valid descriptor means the steps before it worked too.
    bool ok() const { return m_slave >= 0; }
    const QString& path() const { return m_slaveName; }
    // Appends what has arrived since the last call. The master is non-blocking, so read returns -1
    // when nothing is waiting and the loop ends; with a blocking one it would hang, since the
    // slave held open here means end of file does not come.
    void drain()
    {
        char buffer[4096];
        for (ssize_t n; (n = ::read(m_master, buffer, sizeof buffer)) > 0;)
            m_text += QString::fromUtf8(buffer, static_cast<int>(n));
    }
    const QString& text() const { return m_text; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
    QString m_text;
};

// With a terminal, err is the text collected from it, and stdout stays on a pipe; without one,
// both are pipes. The child works in the temporary folder, so a relative path it writes does not
// land in the caller's directory.
Said run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
         Terminal* terminal = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());
    // Has to be set before start(). The child's stderr is then the terminal's slave side, opened
    // by name.
    if (terminal)
        p.setStandardErrorFile(terminal->path());
    p.start(qEnvironmentVariable("VALTO_BIN_DIR") + QLatin1Char('/') + program, args);
    bool finished = false;
    // Waits in slices of 50 ms, at most 4800 of them, four minutes in all. A terminal's buffer is
    // small, and a child writing to a full one blocks, so one long wait without draining could
    // stall it.
    for (int waited = 0; !finished && waited < 240000; waited += 50) {
        finished = p.waitForFinished(50);
        if (terminal)
            terminal->drain();
    }
    EXPECT_TRUE(finished) << program.toStdString();
    if (terminal)
        terminal->drain();
    // A crash becomes -1, so it cannot pass for an expected 0, 1 or 2.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            terminal ? terminal->text() : QString::fromUtf8(p.readAllStandardError())};
}

// The dates are plain text, so a test can pass reversed or impossible ones. The extra arguments
// come last.
QStringList shippingMapping(const QString& ini, const char* from, const char* to, const QStringList& extra)
{
    return QStringList{QStringLiteral("shipping-mapping"), QStringLiteral("--db-settings"), ini,
                       QStringLiteral("--from"), QString::fromLatin1(from), QStringLiteral("--to"),
                       QString::fromLatin1(to)}
        + extra;
}


// Refused before any database is opened: the settings file need not exist. A demo plant's
// summary says what it made in the same language.
TEST(RunnerSays, WhatIsWrongAndWhatItIsInTheSystemsLanguage)
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("absent.ini"));
    const QString pdf = tmp.filePath(QStringLiteral("r.pdf"));
    // onStdout picks the stream that is searched, and each fragment in says has to be in it. Bad
    // command lines expect exit code 2, while demo-db with --scale 0 expects 1. LANG=C expects
    // English and pt_PT the Portuguese text.
    const struct {
        const char* lang;
        const char* program;
        QStringList args;
        int exitCode;
        bool onStdout;
        QStringList says;
    } cases[] = {
        {"en_US.UTF-8", "valto-report", {"--version"}, 0, true, {"valto-report 1."}},
        {"pt_BR.UTF-8", "valto-host", {"--version"}, 0, true, {"valto-host 1."}},
        // Reversed dates: the window runs them, a batch run refuses them, naming both.
        {"en_US.UTF-8", "valto-report", shippingMapping(ini, "30/06/2024", "01/03/2024", {"--pdf", pdf}), 2, false,
         {"--from 30/06/2024 is after --to 01/03/2024"}},
        {"pt_BR.UTF-8", "valto-report", shippingMapping(ini, "30/06/2024", "01/03/2024", {"--pdf", pdf}), 2, false,
         {"--from 30/06/2024 é posterior a --to 01/03/2024"}},
        {"en_US.UTF-8", "valto-report", shippingMapping(ini, "01/03/2024", "01/03/2024", {"--find", ""}), 2, false,
         {"--find needs a text to look for"}},
        {"pt_BR.UTF-8", "valto-report", shippingMapping(ini, "01/03/2024", "01/03/2024", {"--find", " "}), 2, false,
         {"--find precisa de um texto a procurar"}},
        {"C", "valto-report", {"--help"}, 0, true, {"usage: valto-report <command>", "commands:", "write the outbound"}},
        {"pt_BR.UTF-8", "valto-report", {"--help"}, 0, true, {"uso: valto-report <comando>", "comandos:", "grava o"}},
        {"pt_PT.UTF-8", "valto-report", {"shipping-mapping", "--help"}, 0, true, {"uso: valto-report shipping-mapping"}},
        {"pt_BR.UTF-8", "valto-report", {"relatorio"}, 2, false, {"comando desconhecido 'relatorio'", "uso:"}},
        {"pt_BR.UTF-8", "valto-report", {"demo-db", tmp.filePath("pt")}, 0, true,
         {"Empresas: 3", "Linhas de produção: 5 (1 inativa)", "Casos cobertos:"}},
        {"pt_BR.UTF-8", "valto-report", {"demo-db", tmp.filePath("pt"), "--scale", "0"}, 1, false,
         {"--scale deve ser de 1 a"}},
        {"pt_BR.UTF-8", "valto-report", shippingMapping(ini, "01/03/2024", "31/02/2024", {"--pdf", pdf}), 2, false,
         {"--to: '31/02/2024' não é uma data do calendário"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("LANG=") + c.lang + ' ' + c.program + ' ' + c.args.join(' ').toStdString());
        const Said said = run(QString::fromLatin1(c.program), c.args, inLanguage(c.lang));
        EXPECT_EQ(said.exitCode, c.exitCode) << said.err.toStdString();
        const QString& text = c.onStdout ? said.out : said.err;
        for (const QString& part : c.says)
            EXPECT_TRUE(text.contains(part)) << text.toStdString();
        // Several rows name this PDF and none may leave it behind; checking inside the loop ties a
        // failure to its row through the trace.
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

class RunnerOnATerminal : public ::testing::Test {
protected:
    // Runs once for the suite, since making the database is a child run of its own. The tests
    // treat it as input and write their PDF under another name, so their order does not matter.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const Said made = run(QStringLiteral("valto-report"), {QStringLiteral("demo-db"), dir->path()},
                              inLanguage("C.UTF-8"));
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }
    // Deleting the object also removes the folder with the database and the PDF in it.
    static void TearDownTestSuite() { delete dir; }
    static QString ini() { return dir->filePath(QStringLiteral("valto.ini")); }

    // Static because the suite's setup runs before any fixture object exists.
    static inline QTemporaryDir* dir = nullptr;
};

TEST_F(RunnerOnATerminal, ProgressShowsOnATerminalOnlyAndNotWithQuiet)
{
    // The runs below all write to this path, so replacing an earlier run's PDF has to be accepted.
    const QString pdf = dir->filePath(QStringLiteral("progress.pdf"));
    const QStringList args = shippingMapping(ini(), "01/03/2024", "10/03/2024", {"--pdf", pdf});
    {
        Terminal terminal;
        ASSERT_TRUE(terminal.ok());
        // Once more in the same session: that run shows nothing, and the first's events are gone.
        const Said said = run(QStringLiteral("valto-report"), args + QStringList{QStringLiteral("--again")},
                              inLanguage("en_US.UTF-8"), &terminal);
        ASSERT_EQ(said.exitCode, 0) << said.err.toStdString();
        // The captured text keeps all that was written, including states a terminal would draw
        // over. A progress line from the --again run would raise this count to 2.
        EXPECT_EQ(said.err.count(QStringLiteral(" days, ")), 1) << said.err.toStdString();
        // The last state: every day done, and the PDF's pages.
        const QRegularExpression last(QStringLiteral("10 of 10 days, (\\d+) pages"));
        // 01/03 to 10/03 counts both ends, hence 10 days. The captured page count is then looked
        // for in the summary on stdout: 37 pages here would need ": 37 pages, " there.
        const QRegularExpressionMatch m = last.match(said.err);
        ASSERT_TRUE(m.hasMatch()) << said.err.toStdString();
        EXPECT_TRUE(said.out.contains(QStringLiteral(": %1 pages, ").arg(m.captured(1)))) << said.out.toStdString();
    }
    {
        Terminal terminal;
        const Said said = run(QStringLiteral("valto-report"), args, inLanguage("pt_BR.UTF-8"), &terminal);
        ASSERT_EQ(said.exitCode, 0);
        EXPECT_TRUE(said.err.contains(QStringLiteral("10 de 10 dias, "))) << said.err.toStdString();
        EXPECT_TRUE(said.out.contains(QStringLiteral(" páginas, "))) << said.out.toStdString();
    }
    // With quiet false there is no terminal and stderr is a pipe; with quiet true there is a
    // terminal but --quiet is given. Either one alone has to silence the progress.
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "--quiet on a terminal" : "stderr not a terminal");
        Terminal terminal;
        const Said said = run(QStringLiteral("valto-report"), quiet ? args + QStringList{"--quiet"} : args,
                              inLanguage("en_US.UTF-8"), quiet ? &terminal : nullptr);
        ASSERT_EQ(said.exitCode, 0) << said.err.toStdString();
        // Stricter than looking for progress text: a stray warning on stderr fails it too.
        EXPECT_TRUE(said.err.isEmpty()) << said.err.toStdString();
    }
}

// A search without a PDF made pages for the search only: no line counts a PDF's pages.
TEST_F(RunnerOnATerminal, SummaryLinesSayWhatWasMade)
{
    const Said found = run(QStringLiteral("valto-report"),
                           shippingMapping(ini(), "01/03/2024", "10/03/2024", {"--find", "TRASEIRO"}),
                           inLanguage("en_US.UTF-8"));
    ASSERT_EQ(found.exitCode, 0) << found.err.toStdString();
    // The pattern [1-9]\d* refuses a count of 0 pages, yet leaves the real number free to change
    // with the demo data.
    EXPECT_TRUE(found.out.contains(QRegularExpression(QStringLiteral("hits of \"TRASEIRO\" on [1-9]\\d* pages"))))
        << found.out.toStdString();
    EXPECT_FALSE(found.out.contains(QStringLiteral("no PDF"))) << found.out.toStdString();
    // The space before the 0 matters: without it "10 pages" would match as well.
    EXPECT_FALSE(found.out.contains(QStringLiteral(" 0 pages"))) << found.out.toStdString();
    EXPECT_TRUE(found.out.contains(QRegularExpression(QStringLiteral("shipping-mapping: \\d+ master rows"))))
        << found.out.toStdString();
}

} // namespace

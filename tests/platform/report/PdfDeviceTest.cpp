/*
 * Prints small in-memory reports to PDF in temporary directories and examines the files from
 * outside with pdftotext, pdffonts, pdftoppm, pdfimages and qpdf, which must be on the path. Where
 * text or positions matter, the same report is also run through Generator, and its screen pages
 * are the reference the PDF has to match. The failure tests throw from band callbacks or make
 * writes fail, then check the error that reaches the caller and what is left in the directory. Two
 * report fixtures feed them: a short one of a few pages, and a long one whose pages are still
 * being produced while earlier ones are written.
 */
#include "platform/report/PdfDevice.h"

#include "platform/core/Exception.h"
#include "platform/report/Generator.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "QtPrinters.h"

using namespace valto::report;

namespace {

// A limit on the size of the files this process writes, while it lives: writes past it fail the
// way a full disk does, also for root. The old limit and SIGXFSZ's handler come back after it.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops: by default SIGXFSZ kills the process, while an
    // ignored one lets the write return an error that can be reported.
    explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        m_held = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        struct rlimit small = m_old;
        // Only the soft limit moves. The hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        small.rlim_cur = bytes;
        m_held = m_held && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        // If reading or setting the limit failed, nothing was changed and m_old may hold only
        // zeros, so writing it back would be wrong.
        if (m_held)
            setrlimit(RLIMIT_FSIZE, &m_old);
        // The handler comes back last, so the default action is never in force together with the
        // small limit.
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would put the limit and the handler back a second time, possibly while another
    // instance still needs them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Tests assert this first; without the limit in force a print would simply succeed and prove
    // nothing about failure.
    bool held() const { return m_held; }

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int);
    bool m_held = false;
};

// Returns the text of the whole PDF, with a form feed after each page, so splitting on it gives
// one entry per page plus an empty last one. If the tool yields nothing, the result is empty and
// the caller's comparison fails.
QString pdfToText(const QString& file)
{
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The report is handed the address of the pipeline beside it, so use an instance where it was
// built: a copied report would still refer to the original's pipeline.
struct SmallReport {
    Report r;
    MemoryPipeline p{{"N", "NAME"}, {}};
    SmallReport()
    {
        // 120 rows of 5 mm make 600 mm of detail, enough to force page breaks. The accented text
        // exercises characters beyond ASCII.
        for (int i = 1; i <= 120; ++i)
            p.addRow({i, QString("Ação %1").arg(i)});
        r.setPipeline(&p);
        r.pageHeader().setHeight(10).shape({0, 0, 184, 8}, QColor(0xC0, 0xC0, 0xC0), Qt::white);
        // Added after the bar, so it is painted over it. Bold here, italic for N and regular for
        // NAME and the page number give the three faces that the size check counts on.
        r.pageHeader().label("Rastreabilidade - Mapeamento de Expedição (Saída)", {0, 0, 184, 0},
                                               FontSpec::arial(14).withBold(), Align::Right);
        r.detail().setHeight(5).data("N", {0, 0, 20, 0}, FontSpec::arial(8).withItalic(), Align::Right);
        r.detail().data("NAME", {30, 0, 60, 0}, FontSpec::arial(8));
        r.pageFooter().setHeight(6).systemVariable(SystemVar::PageNumber, {150, 1, 30, 0}, FontSpec::arial(9), Align::Right);
    }
};

} // namespace

TEST(PdfDeviceTest, PdfCarriesTheSameTextsAsTheScreenPages)
{
    QTemporaryDir dir;
    SmallReport s;
    const QString file = dir.filePath("out.pdf");
    const int pages = PdfDevice::print(s.r, file);

    // A second, independent run over the same report, so the pipeline has to be readable again
    // after print() has gone through it.
    Generator g(s.r);
    g.run();
    auto doc = g.document();
    ASSERT_EQ(pages, doc->pageCount());
    ASSERT_GT(pages, 1);

    const QStringList pdfPages = pdfToText(file).split(QChar('\f'));
    // At least, not exactly: the form feed that ends the last page leaves an empty entry behind
    // it.
    ASSERT_GE(pdfPages.size(), pages);
    for (int i = 0; i < pages; ++i) {
        // Comparing word lists ignores the padding that -layout inserts to imitate columns, but
        // still catches a lost, added or reordered word.
        QStringList pdfWords = pdfPages[i].simplified().split(' ', Qt::SkipEmptyParts);
        QStringList screenWords = doc->page(i)->texts().join(' ').simplified().split(' ', Qt::SkipEmptyParts);
        EXPECT_EQ(pdfWords, screenWords) << "page " << i + 1;
    }

    QProcess fonts;
    fonts.start("pdffonts", {file});
    fonts.waitForFinished(30000);
    const QString listing = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_TRUE(listing.contains("LiberationSans-BoldItalic") || listing.contains("LiberationSans-Italic")) << listing.toStdString();
    // The first two lines of pdffonts are the column titles and a dashed rule.
    for (const QString& line : listing.split('\n').mid(2, -1)) {
        if (line.trimmed().isEmpty())
            continue;
        // The adjacent columns say whether the font is embedded and whether it is a subset.
        EXPECT_TRUE(line.contains(" yes yes ")) << "embedded subset: " << line.toStdString();
    }
    // three faces of ~400 KB each would be embedded whole
    EXPECT_LT(QFileInfo(file).size(), 100 * 1024) << "fonts are embedded as subsets";
}

TEST(PdfDeviceTest, CharactersOutsideWinAnsiKeepTheirGlyphsAndText)
{
    QTemporaryDir dir;
    Report r;
    // No pipeline is set, and the detail band is expected to print once. All of this label fits
    // WinAnsi, whereas Ł, ź and ő in the next two do not, and these use other faces, so three
    // fonts result.
    r.detail().setHeight(5).label("Ação", {0, 0, 30, 0});
    r.detail().label("Łódź ő", {40, 0, 30, 0}, FontSpec::arial(8).withItalic(), Align::Right);
    r.detail().label("only ő", {80, 0, 30, 0}, FontSpec::arial(8).withBold());
    const QString file = dir.filePath("u.pdf");
    PdfDevice::print(r, file);
    EXPECT_EQ(pdfToText(file).simplified(), "Ação Łódź ő only ő");

    QProcess fonts;
    fonts.start("pdffonts", {file});
    fonts.waitForFinished(30000);
    const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_EQ(lines.size(), 3) << "one simple and two composite fonts";
    // The composite fonts must be embedded, subset and carry a Unicode map, without which their
    // text could not be extracted. The WinAnsi font needs only the first two, since its encoding
    // already names the characters.
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(" yes yes yes") || line.contains("WinAnsi          yes yes")) << line.toStdString();
    QProcess check;
    check.start("qpdf", {"--check", file});
    check.waitForFinished(30000);
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

TEST(PdfDeviceTest, TextsLandWhereThePageSaysAlsoWhenJoinedOnALine)
{
    QTemporaryDir dir;
    Report r;
    // The six values are distinct and free of spaces, so each word in the PDF leads back to
    // exactly one text run.
    MemoryPipeline p({"A", "B", "C"}, {{"8A", "1234B", "x"}, {"10B", "7A", "Ação"}});
    r.setPipeline(&p);
    r.page().margins = {10, 10, 10, 10};
    const FontSpec i8 = FontSpec::arial(8).withItalic();
    // With the 10 mm margin, column A ends at 17.938 mm, about 50.85 points, and B starts only
    // 2.222 mm further on. Texts this close on one baseline are the case where joining them could
    // shift the second.
    r.detail().setHeight(5).data("A", {0, 0, 7.938, 0}, i8, Align::Right);
    r.detail().data("B", {10.16, 0, 7.938, 0}, i8, Align::Right);
    r.detail().data("C", {40, 0, 30, 0}, i8, Align::Center);
    const QString file = dir.filePath("pos.pdf");
    PdfDevice::print(r, file);
    Generator g(r);
    g.run();
    const Page& page = *g.document()->page(0);

    QProcess bbox;
    bbox.start("pdftotext", {"-bbox", file, "-"});
    bbox.waitForFinished(30000);
    const QString html = QString::fromUtf8(bbox.readAllStandardOutput());
    // Captures the left edge, the right edge and the word; the vertical coordinates are matched
    // but not used.
    const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]+)</word>)re");
    int checked = 0;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const TextRun* run = page.findText(m.captured(3).replace("&amp;", "&"));
        ASSERT_NE(run, nullptr) << m.captured(3).toStdString();
        const QRectF box = Page::rectMm(*run);
        // PDF coordinates are in points, 72 to the inch, and the page's in millimetres, hence 25.4
        // / 72.
        const double mid = (m.captured(1).toDouble() + m.captured(2).toDouble()) / 2 * 25.4 / 72;
        const double xMax = m.captured(2).toDouble() * 25.4 / 72;
        // Each alignment is checked at the point it fixes: the right edge, or the middle for
        // centred text. The other edges depend on measured text width.
        if (run->align == Align::Right)
            EXPECT_NEAR(xMax, box.right(), 0.05) << m.captured(3).toStdString();
        else
            EXPECT_NEAR(mid, box.center().x(), 0.05) << m.captured(3).toStdString();
        ++checked;
    }
    // Two rows of three columns. Without this count, a pattern that matched nothing would let the
    // test pass.
    EXPECT_EQ(checked, 6);
}

TEST(PdfDeviceTest, TextKeepsItsOwnColourOverFilledBars)
{
    QTemporaryDir dir;
    SmallReport s;
    const QString file = dir.filePath("out.pdf");
    PdfDevice::print(s.r, file);
    QProcess p;
    p.start("pdftoppm", {"-r", "100", "-f", "1", "-l", "1", "-gray", "-png", file, dir.filePath("page")});
    p.waitForFinished(30000);
    // pdftoppm pads the page number to the digits of the page count, so this name holds while the
    // report has fewer than ten pages.
    QImage img(dir.filePath("page-1.png"));
    ASSERT_FALSE(img.isNull());
    // the bold title sits on the silver bar in the page header (6.35 mm margins, 8 mm bar)
    const QRect bar(int(100 * 6.35 / 25.4), int(100 * 6.35 / 25.4), int(100 * 184 / 25.4), int(100 * 8 / 25.4));
    // At 100 dpi the bar starts at pixel 25, 25 and is 724 by 31 pixels. The darkest pixel in it
    // is enough: silver is 192 in grey, so a value under 60 can only come from the text.
    int darkest = 255;
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        for (int x = bar.left(); x <= bar.right(); ++x)
            darkest = std::min(darkest, qGray(img.pixel(x, y)));
    EXPECT_LT(darkest, 60) << "black text must not take the bar's silver";
}

TEST(PdfDeviceTest, PicturesAreEmbeddedOnceAndStretchedToTheirBox)
{
    QTemporaryDir dir;
    SmallReport s; // 3 pages, the logo on each
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QImage mark(16, 16, QImage::Format_ARGB32);
    mark.fill(QColor(255, 0, 0, 128));
    // The height replaces the fixture's 10 mm to make room for the logo. The box is about 2.10 to
    // 1 and the picture 2 to 1, so filling it means stretching both ways independently.
    s.r.pageHeader().setHeight(25).image({100, 0, 47.89, 22.754}).setStretch(true).setPicture(logo);
    s.r.pageHeader().image({160, 0, 10, 10}).setStretch(true).setPicture(mark);
    s.r.pageHeader().image({170, 0, 10, 10}); // no picture: nothing printed
    const QString file = dir.filePath("img.pdf");
    PdfDevice::print(s.r, file);

    QProcess list;
    list.start("pdfimages", {"-list", file});
    list.waitForFinished(30000);
    const QStringList rows = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(2);
    // per page: the logo as JPEG, the translucent mark with its soft mask; objects shared
    ASSERT_EQ(rows.size(), 3 * 3) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].contains(" image ") && rows[0].contains("jpeg")) << rows[0].toStdString();
    EXPECT_TRUE(rows[2].contains(" smask ")) << rows[2].toStdString();
    // Field 10, counted from zero, is the object number in pdfimages' table. Equal numbers on the
    // first and second page mean the same stored picture is used again.
    QStringList objects;
    for (const QString& row : rows)
        objects << row.simplified().section(' ', 10, 10);
    EXPECT_EQ(objects.mid(0, 3), objects.mid(3, 3)) << "one object per picture, whatever the page count";

    Generator g(s.r);
    g.run();
    const auto& images = g.document()->page(0)->images();
    // Two, not three: the image without a picture adds nothing to the page.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_NEAR(fromUnits(images[0].w), 47.89, 0.01);
    EXPECT_NEAR(fromUnits(images[0].h), 22.754, 0.01);
}

TEST(PdfDeviceTest, FailureNeverLeavesAFileUnderTheTargetName)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("report.pdf");
    {
        // an error halfway through the pages
        SmallReport s;
        int calls = 0;
        // Throws at the 80th of 120 rows, when output is already under way, and the error must
        // reach the caller with its own type.
        s.r.detail().onBeforePrint([&](Band&) {
            if (++calls == 80)
                throw valto::EDatabaseError("lost connection");
        });
        EXPECT_THROW(PdfDevice::print(s.r, file), valto::EDatabaseError);
        // Listing the directory, rather than asking for the target alone, also catches a partial
        // file left under another visible name.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
    {
        // an earlier good file stays intact when a new write fails
        SmallReport ok;
        PdfDevice::print(ok.r, file);
        const qint64 size = QFileInfo(file).size();
        SmallReport bad;
        // The footer throws on the first page, after an earlier print has put a complete file
        // under the same name.
        bad.r.pageFooter().onBeforePrint([](Band&) { throw valto::Exception("no"); });
        EXPECT_THROW(PdfDevice::print(bad.r, file), valto::Exception);
        EXPECT_EQ(QFileInfo(file).size(), size);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.pdf"});
    }
    {
        SmallReport s;
        // Missing directories are not created, and an empty name is refused as a bad argument
        // rather than as a failed write.
        EXPECT_THROW(PdfDevice::print(s.r, dir.filePath("missing/dir/report.pdf")), valto::Exception);
        EXPECT_THROW(PdfDevice::print(s.r, QString()), valto::EInvalidArgument);
    }
}

TEST(PdfDeviceTest, FullDiskNamesTheFileAndTheCause)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("report.pdf");
    QString message;
    {
        // The limit covers every file this process writes, so it lives in its own block and the
        // message is checked after it, when test output can be written freely again.
        const FileSizeLimit limit(2048);
        ASSERT_TRUE(limit.held());
        try {
            SmallReport s;
            PdfDevice::print(s.r, file);
        } catch (const valto::Exception& e) {
            message = e.message();
        }
    }
    // If nothing was thrown, the message is still empty and this fails.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot write the PDF file ") + file)) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(": File too large"))) << message.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A device is written in place, never replaced by a renamed file.
    const QFileInfo full(QStringLiteral("/dev/full"));
    // /dev/full is a character device that answers every write with "no space left". Being no
    // regular file, it must be opened and written directly.
    ASSERT_FALSE(full.isFile());
    try {
        SmallReport s;
        PdfDevice::print(s.r, full.filePath());
        ADD_FAILURE() << "a full disk took the report";
    } catch (const valto::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot write the PDF file /dev/full: No space left on device"));
    }
    // Had a finished file been renamed onto the device, a regular file would now stand in its
    // place.
    EXPECT_FALSE(QFileInfo(full.filePath()).isFile());
}

namespace {

// Long enough that pages queue up for the writer, with a font and a picture that first appear
// on the last page.
struct LateResourcesReport {
    Report r;
    MemoryPipeline p{{"N"}, {}};
    LateResourcesReport()
    {
        // numbers that deflate poorly, so that the file outgrows the writer's buffer
        quint32 x = 1;
        // The unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on
        // every run, starting with 1103527590. Two instances therefore print identical text.
        for (int i = 1; i <= 6000; ++i) {
            x = x * 1103515245u + 12345u;
            p.addRow({QString("Linha %1 (%2)").arg(i).arg(x, 0, 36)});
        }
        r.setPipeline(&p);
        r.detail().setHeight(4.5).data("N", {0, 0, 60, 0}, FontSpec::arial(8));
        QImage stamp(8, 8, QImage::Format_RGB32);
        stamp.fill(Qt::darkGreen);
        // The summary follows the last row, so bold italic and the stamp are unknown to the PDF
        // until earlier pages have already been handed over.
        r.summary().setHeight(20).label(QStringLiteral("Fim do relatório"), {0, 0, 80, 0},
                                        FontSpec::arial(12).withBold().withItalic());
        r.summary().image({100, 0, 10, 10}).setStretch(true).setPicture(stamp);
    }
};

QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PdfDeviceTest, QueuedPagesComeOutInOrderWithFontsAndPicturesMetLate)
{
    QTemporaryDir dir;
    // Separate instances, so the second print cannot profit from anything the first left in its
    // report.
    LateResourcesReport a, b;
    const int pages = PdfDevice::print(a.r, dir.filePath("a.pdf"));
    ASSERT_GT(pages, 20);
    ASSERT_EQ(PdfDevice::print(b.r, dir.filePath("b.pdf")), pages);

    const QByteArray first = readAll(dir.filePath("a.pdf")), second = readAll(dir.filePath("b.pdf"));
    static const QRegularExpression date(QStringLiteral("/CreationDate\\(D:\\d{14}\\)"));
    // Latin-1 turns each byte into one character, so binary streams survive the conversion and the
    // sizes can be compared.
    const QString maskedFirst = QString::fromLatin1(first).remove(date);
    // Guards the next check: if the pattern missed the date, two prints within the same second
    // could still compare equal.
    EXPECT_NE(maskedFirst.size(), first.size()) << "the date is where it was looked for";
    EXPECT_EQ(maskedFirst, QString::fromLatin1(second).remove(date)) << "the same report makes the same file";

    QProcess check;
    check.start("qpdf", {"--check", dir.filePath("a.pdf")});
    check.waitForFinished(30000);
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

    const QStringList texts = pdfToText(dir.filePath("a.pdf")).split(QChar('\f'));
    ASSERT_GE(texts.size(), pages);
    // The second page entry onwards could be swapped unnoticed here, so the first and last pages
    // are pinned by their row numbers, and the byte comparison covers repeatability.
    EXPECT_TRUE(texts[0].simplified().startsWith(QStringLiteral("Linha 1 (%1) Linha 2").arg(1103527590u, 0, 36)))
        << texts[0].left(80).toStdString();
    EXPECT_TRUE(texts[pages - 1].contains(QStringLiteral("Linha 6000 ("))) << texts[pages - 1].toStdString();
    EXPECT_TRUE(texts[pages - 1].contains(QStringLiteral("Fim do relatório"))) << texts[pages - 1].toStdString();

    QProcess fonts;
    fonts.start("pdffonts", {dir.filePath("a.pdf")});
    fonts.waitForFinished(30000);
    const QString listing = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_TRUE(listing.contains("LiberationSans-BoldItalic")) << listing.toStdString();
    QProcess images;
    images.start("pdfimages", {"-list", "-f", QString::number(pages), dir.filePath("a.pdf")});
    images.waitForFinished(30000);
    // Two heading lines and one picture, as the listing starts at the last page.
    EXPECT_EQ(QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size(), 3)
        << "the picture on the last page";
}

TEST(PdfDeviceTest, AWriteFailingWhilePagesAreQueuedFailsThePrint)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("report.pdf");
    QString message;
    int rows = 0;
    {
        const FileSizeLimit limit(40 * 1024); // the file needs twice that: the limit falls mid-report
        ASSERT_TRUE(limit.held());
        try {
            LateResourcesReport s;
            // Counts the rows laid out before the failure comes through. If the error surfaced
            // only once the whole report had run, the count would be 6000.
            s.r.detail().onAfterPrint([&](Band&) { ++rows; });
            PdfDevice::print(s.r, file);
        } catch (const valto::Exception& e) {
            message = e.message();
        }
    }
    EXPECT_EQ(message, QStringLiteral("Cannot write the PDF file ") + file + QStringLiteral(": File too large"));
    EXPECT_LT(rows, 6000) << "the report stops at the failed write, not at its end";
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

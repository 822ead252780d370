/*
 * Turns pages into PDF bytes and streams them to a device while the report is still being laid
 * out. addPage copies each page into a ring of slots and posts a job; one worker thread runs the
 * jobs in order, builds the page's content in memory, then compresses and writes it. Images go out
 * on first use, while fonts only collect the characters they meet, so endDocument writes them with
 * the outline, the page tree and the cross-reference table. beginDocument must come first, since
 * it reserves the object numbers that every page refers to. The worker and the generator's thread
 * share the writer without a lock on it, so the generator's thread waits for the queue to empty
 * before it touches that state.
 */
#include "platform/report/PdfWriter.h"

#include "platform/core/Exception.h"
#include "platform/core/OutputFile.h"
#include "platform/report/FontSubset.h"
#include "platform/report/TextMetrics.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileDevice>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <zlib.h>

namespace valto::report {

namespace {

// 72 points and 25.4 mm both make an inch, so 1 mm is about 2.83 points.
constexpr double kPtPerUnit = 72.0 / 25.4 / kUnitsPerMm;
constexpr qsizetype kOutputBuffer = 1 << 16;

// Appends a number in hundredths as the shortest decimal text ("12.5", "-3", "0.07").
void num(QByteArray& b, long long hundredths)
{
    char tmp[32];
    // The digits come out lowest first, so the text is built backwards from the end of the buffer.
    // Twenty digits, a point and a sign fit well within it.
    char* end = tmp + sizeof tmp;
    char* p = end;
    const bool negative = hundredths < 0;
    // Negating in unsigned arithmetic keeps the lowest long long from overflowing.
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(hundredths) : hundredths;
    const int frac = static_cast<int>(v % 100);
    // A trailing zero is left out and a leading one is kept: 1250 has the fraction 50 and gives
    // ".5", 7 gives ".07", and 1200 gets no point at all.
    if (frac) {
        if (frac % 10)
            *--p = static_cast<char>('0' + frac % 10);
        *--p = static_cast<char>('0' + frac / 10);
        *--p = '.';
    }
    v /= 100;
    // The loop body runs at least once, so a value below 1 still gets its zero before the point,
    // as in "0.07".
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        *--p = '-';
    b.append(p, end - p);
}

long long toHundredths(double v) { return std::llround(v * 100); }

void numf(QByteArray& b, double v) { num(b, toHundredths(v)); }

// `op` picks the colour that is set: "rg" for fills and text, "RG" for strokes. Components are
// scaled to 0..1 and keep two decimals, so 128 becomes 0.5. Alpha is not written.
void color(QByteArray& b, QRgb c, const char* op)
{
    numf(b, qRed(c) / 255.0);
    b.append(' ');
    numf(b, qGreen(c) / 255.0);
    b.append(' ');
    numf(b, qBlue(c) / 255.0);
    b.append(' ');
    b.append(op);
    b.append('\n');
}

// WinAnsi code of a character, 0 when it has none.
unsigned char winAnsi(char32_t c)
{
    // In these two ranges the WinAnsi code equals the Unicode value. Control characters and 0x7F
    // to 0x9F fall through to the table and end up as 0.
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    static const std::pair<char32_t, unsigned char> extra[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
        {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
        {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
        {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    for (const auto& [u, code] : extra)
        if (u == c)
            return code;
    return 0;
}

// The reverse of winAnsi for the codes that function returns: 0x80 gives U+20AC. Codes that
// WinAnsi leaves unassigned, such as 0x81, give 0; writeFont asks only for codes that winAnsi
// produced.
char32_t fromWinAnsi(unsigned char code)
{
    if (code < 0x80 || code >= 0xA0)
        return code;
    static const char32_t table[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                       0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    return table[code - 0x80];
}


// Appends one byte of a string operand: the delimiters and the escape character are escaped,
// and so is a carriage return, which a reader would otherwise take for a line end.
void appendStringByte(QByteArray& out, char b)
{
    if (b == '(' || b == ')' || b == '\\')
        out.append('\\');
    else if (b == '\r') {
        // Written as a backslash and the letter r; the early return keeps the raw byte from
        // following it.
        out.append("\\r");
        return;
    }
    out.append(b);
}

// A text string in WinAnsi; characters without a WinAnsi code are left out.
QByteArray pdfString(const QString& s)
{
    QByteArray out("(");
    // The loop sees UTF-16 units, so a character beyond U+FFFF arrives as two surrogates. Neither
    // has a WinAnsi code, and both are dropped.
    for (const QChar ch : s)
        if (const unsigned char c = winAnsi(ch.unicode()))
            appendStringByte(out, static_cast<char>(c));
    out.append(')');
    return out;
}

} // namespace

// Display-list units to PDF points in hundredths, y measured from the bottom of the page.
struct PageCoordinates {
    long long height; // page height in hundredths of a point
    // Everything is rounded to whole hundredths here, once per length, so the content can be
    // written with integer arithmetic.
    static long long length(std::uint16_t u) { return std::llround(u * kPtPerUnit * 100); }
    static long long x(std::uint16_t u) { return length(u); }
    long long y(std::uint16_t u) const { return height - length(u); }
};

namespace {

void appendPoint(QByteArray& c, double x, double y)
{
    numf(c, x);
    c.append(' ');
    numf(c, y);
    c.append(' ');
}

// A closed path of four Bezier quarters inside the box (in hundredths of a point).
void appendEllipse(QByteArray& c, long long x, long long y, long long w, long long h)
{
    // 0.5523 is the usual control-point distance, as a share of the radius, that makes a Bezier
    // quarter look circular. Dividing by 200 halves the size and turns hundredths into points: x
    // 1000 and w 400 give a centre at 12 and a radius of 2.
    const double k = 0.5523, cx = (x + w / 2.0) / 100, cy = (y + h / 2.0) / 100, rx = w / 200.0, ry = h / 200.0;
    // The path starts at the rightmost point and runs counterclockwise, y pointing up; the last
    // quarter ends where the first began. Painting it is left to the caller.
    appendPoint(c, cx + rx, cy);
    c.append("m\n");
    appendPoint(c, cx + rx, cy + k * ry); appendPoint(c, cx + k * rx, cy + ry); appendPoint(c, cx, cy + ry); c.append("c\n");
    appendPoint(c, cx - k * rx, cy + ry); appendPoint(c, cx - rx, cy + k * ry); appendPoint(c, cx - rx, cy); c.append("c\n");
    appendPoint(c, cx - rx, cy - k * ry); appendPoint(c, cx - k * rx, cy - ry); appendPoint(c, cx, cy - ry); c.append("c\n");
    appendPoint(c, cx + k * rx, cy - ry); appendPoint(c, cx + rx, cy - k * ry); appendPoint(c, cx + rx, cy); c.append("c\n");
}

void writeShapes(QByteArray& c, const Page& page, const PageCoordinates& at)
{
    const auto L = PageCoordinates::length;
    for (const RectItem& r : page.rects()) {
        const bool fill = r.flags & RectItem::kFill, stroke = r.flags & RectItem::kOutline;
        if (!fill && !stroke)
            continue;
        if (fill)
            color(c, r.fill, "rg");
        if (stroke) {
            color(c, r.outline, "RG");
            // A width of 0 means "the thinnest line the device can draw" in PDF, so a thin pen
            // that rounds to 0 is raised to 0.01 point.
            num(c, std::max(L(r.penWidth), 1LL));
            c.append(" w\n");
        }
        // PDF places a rectangle by its lower left corner, while the item gives its upper edge,
        // hence the height taken off y.
        const long long x = at.x(r.x), y = at.y(r.y) - L(r.h), w = L(r.w), h = L(r.h);
        if (static_cast<ShapeType>(r.shape) == ShapeType::Ellipse) {
            appendEllipse(c, x, y, w, h);
        } else {
            num(c, x);
            c.append(' ');
            num(c, y);
            c.append(' ');
            num(c, w);
            c.append(' ');
            num(c, h);
            c.append(" re\n");
        }
        // One operator paints the path: B fills and then strokes, f only fills, S only strokes.
        // The path is consumed by it, so the next item starts anew.
        c.append(fill && stroke ? "B\n" : fill ? "f\n" : "S\n");
    }
}

void writeLines(QByteArray& c, const Page& page, const PageCoordinates& at)
{
    const auto L = PageCoordinates::length;
    // Colour and width are tracked so that neighbouring lines of the same look do not repeat them.
    // Shapes written before may have left any stroke state behind, so both trackers start at
    // values that force the first line to set its own.
    QRgb stroke = 0x01000000; // never a real colour
    long long width = -1;
    for (const LineItem& l : page.lines()) {
        if (l.color != stroke) {
            color(c, l.color, "RG");
            stroke = l.color;
        }
        if (L(l.weight) != width) {
            width = std::max(L(l.weight), 1LL);
            num(c, width);
            c.append(" w\n");
        }
        // Each line is stroked at once as its own path, so a later change of colour or width
        // cannot affect it.
        num(c, at.x(l.x1));
        c.append(' ');
        num(c, at.y(l.y1));
        c.append(" m ");
        num(c, at.x(l.x2));
        c.append(' ');
        num(c, at.y(l.y2));
        c.append(" l S\n");
    }
}

} // namespace

// One deflate state for the whole document: setting one up per page costs more than the
// compression itself.
struct PdfWriter::Deflater {
    // Zeroed because deflateInit reads the allocator fields: null there selects zlib's own.
    z_stream z{};
    QByteArray out;
    Deflater()
    {
        if (deflateInit(&z, kDeflateLevel) != Z_OK)
            throw Exception(QStringLiteral("Cannot start the PDF compressor"));
    }
    ~Deflater() { deflateEnd(&z); }
    // The result is this object's own buffer and holds only until the next run; a caller must
    // write it out before compressing anything else.
    const QByteArray& run(const QByteArray& in)
    {
        // Starts a new, independent stream in the memory already allocated.
        deflateReset(&z);
        // With room for deflateBound bytes a single call with Z_FINISH can always complete, so any
        // result but Z_STREAM_END below is a real failure and not a full buffer.
        out.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(in.size()))));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            throw Exception(QStringLiteral("The PDF compressor failed"));
        // Cuts the worst-case size back to what was produced; the stream's /Length is taken from
        // this.
        out.resize(static_cast<qsizetype>(z.total_out));
        return out;
    }
};

// Runs jobs in order away from the generator: making and deflating a page takes about as long
// as laying out the next one, so the two overlap. A few jobs may wait, so that neither side
// sleeps (a system call each way) whenever the other is a little behind.
class PdfWriter::PageThread {
public:
    PageThread() : m_thread([this] { loop(); }) {}
    ~PageThread()
    {
        {
            std::lock_guard lock(m_mutex);
            // The loop looks at this flag before the queue: a job already running is completed,
            // those still waiting are dropped. That suits a writer destroyed after an error, while
            // endDocument waits for the queue first.
            m_quit = true;
        }
        m_wake.notify_all();
        // The thread uses the mutex, the queue and the jobs' captures, so it must have ended
        // before the members are destroyed.
        m_thread.join();
    }
    // Waits until fewer than `pending` jobs are unfinished; a job's failure is rethrown here,
    // and by every later call: nothing is written after it.
    void waitBelow(int pending)
    {
        std::unique_lock lock(m_mutex);
        // An error ends the wait whatever the count, so the generator learns of a failure at its
        // next page and not at the end of the report.
        m_wake.wait(lock, [&] { return m_unfinished < pending || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
    }
    void wait() { waitBelow(1); }
    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            // Counts jobs queued and running. It drops only when a job has ended, which is what
            // makes waitBelow a promise that the data of older jobs is no longer read.
            ++m_unfinished;
        }
        // Both sides sleep on the same condition variable with different conditions, hence
        // notify_all rather than notify_one.
        m_wake.notify_all();
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_quit)
                return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // The lock is released while the job runs; otherwise post would block for the whole
            // page and nothing would overlap.
            lock.unlock();
            std::exception_ptr error;
            try {
                if (!m_failed)
                    job(); // after a failure the rest is dropped: the file is lost anyway
            } catch (...) {
                // An exception leaving a thread function would end the program, so it is kept and
                // rethrown in waitBelow on the generator's side.
                error = std::current_exception();
            }
            lock.lock();
            if (error) {
                m_error = error;
                m_failed = true; // read by this thread only, outside the lock
            }
            // Also reached for failed and dropped jobs, so the count stays true and a waiting
            // generator is woken.
            --m_unfinished;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    int m_unfinished = 0;
    bool m_quit = false, m_failed = false;
    std::exception_ptr m_error;
    std::thread m_thread; // last: it starts on a complete object
};

// One face: a simple WinAnsi font for the texts it can encode, and, only when a text holds
// characters outside WinAnsi, a composite font that reaches glyphs by number. Both share
// one embedded subset.
struct PdfWriter::Font {
    // Also 0 until a text needs it. encodeText reserves the number and writeFont writes the object
    // at the end, when the set of characters is known.
    int object = 0;        // simple font
    int unicodeObject = 0; // composite font, 0 until needed
    QByteArray name;       // resource names: F0 and U0
    QByteArray unicodeName;
    std::shared_ptr<const FontFace> face;
    int asciiAdvance[128] = {}; // font units, filled when the face is taken
    // Indexed by WinAnsi code; marks what the simple font's widths and the subset must cover.
    bool used[256] = {};
    std::map<std::uint16_t, char32_t> glyphs; // composite font: glyph -> character
};

PdfWriter::PdfWriter(QIODevice* out, const PdfOptions& options)
    : m_out(out), m_opt(options), m_deflater(std::make_unique<Deflater>())
{
    m_buffer.reserve(kOutputBuffer);
}

// Defined here because the nested types are complete only in this file. Nothing is flushed:
// without endDocument the bytes still in the buffer are lost.
PdfWriter::~PdfWriter() = default;

// Only reserves a number, which is the index into m_offsets; -1 marks it as not yet written.
// Objects can thus refer to each other before they exist, but each reserved number must reach
// beginObject before endDocument builds the table.
int PdfWriter::newObject()
{
    m_offsets.push_back(-1);
    return static_cast<int>(m_offsets.size()) - 1;
}

void PdfWriter::write(const QByteArray& b) { write(b.constData(), b.size()); }

void PdfWriter::write(const char* data, qsizetype size)
{
    // Flushing comes before anything that does not fit, and so also before a large block that
    // bypasses the buffer below. This keeps the bytes in order.
    if (m_buffer.size() + size > kOutputBuffer)
        flush();
    // Counts bytes accepted, buffered or not, so an object's offset is right even while its bytes
    // are still in memory.
    m_pos += size;
    if (size < kOutputBuffer)
        m_buffer.append(data, size);
    else
        put(QByteArray::fromRawData(data, size));
}

void PdfWriter::flush()
{
    put(m_buffer);
    m_buffer.resize(0); // keeps its capacity
}

void PdfWriter::put(const QByteArray& bytes)
{
    if (!writeFully(*m_out, bytes)) {
        // The device may be something other than a file, such as a memory buffer; the name in the
        // message is then empty.
        const auto* file = qobject_cast<const QFileDevice*>(m_out);
        throw Exception(QStringLiteral("Cannot write the PDF file %1: %2")
                            .arg(file ? file->fileName() : QString(), m_out->errorString()));
    }
}

void PdfWriter::beginObject(int id)
{
    // The cross-reference table needs the position of the object's first byte, so this is recorded
    // before the header is written. From here to "endobj" no other object may be begun, or it
    // would land inside this one.
    m_offsets[static_cast<size_t>(id)] = m_pos;
    write(QByteArray::number(id) + " 0 obj\n");
}

void PdfWriter::writeStream(int id, const QByteArray& dict, const QByteArray& data, bool compress)
{
    // Compressed before the object begins, because /Length stands ahead of the data. `body` may
    // refer to the compressor's buffer, so no other compression may run before it is written.
    const QByteArray& body = compress ? m_deflater->run(data) : data;
    beginObject(id);
    QByteArray head = "<<" + dict;
    if (compress)
        head += "/Filter/FlateDecode";
    head += "/Length " + QByteArray::number(body.size()) + ">>\nstream\n";
    write(head);
    write(body);
    // 18 is the length of this literal.
    write("\nendstream\nendobj\n", 18);
}

void PdfWriter::beginDocument(const Report& report, const Resources&)
{
    // Entry 0 is the head of the table's free list and never an object, so real numbers start at
    // 1: catalog 1, pages 2, info 3, resources 4. A non-empty list also tells endDocument that the
    // document was begun.
    m_offsets.assign(1, 0);
    m_catalog = newObject();
    m_pages = newObject();
    m_info = newObject();
    m_resources = newObject();
    m_title = m_opt.title.isEmpty() ? report.page().jobName : m_opt.title;
    // The four bytes above 127 in the comment line tell transfer programs that the file is binary.
    write(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
}

PdfWriter::Font& PdfWriter::font(int index)
{
    // The direct path for an index seen before. The pointers stay valid while m_fonts grows, since
    // each Font has its own allocation.
    if (static_cast<size_t>(index) < m_fontOfIndex.size() && m_fontOfIndex[static_cast<size_t>(index)])
        return *m_fontOfIndex[static_cast<size_t>(index)];
    if (static_cast<size_t>(index) >= m_fontOfIndex.size())
        m_fontOfIndex.resize(static_cast<size_t>(index) + 1, nullptr);
    auto face = TextMetrics::instance().face(m_res.font(index));
    Font* found = nullptr;
    // Indexes that differ only in size or colour can share a face; they then share one Font and so
    // one embedded subset.
    for (auto& f : m_fonts)
        if (f->face == face)
            found = f.get();
    if (!found) {
        auto f = std::make_unique<Font>();
        f->name = "F" + QByteArray::number(static_cast<int>(m_fonts.size()));
        f->face = std::move(face);
        // Looked up once per face, so that plain ASCII text is measured by array access alone.
        for (char32_t c = 0; c < 128; ++c)
            f->asciiAdvance[c] = f->face->advance(f->face->glyph(c));
        found = f.get();
        m_fonts.push_back(std::move(f));
    }
    m_fontOfIndex[static_cast<size_t>(index)] = found;
    return *found;
}

int PdfWriter::image(int index)
{
    // An index is written once; later pages reuse the number. This holds only while an index keeps
    // meaning the same image for the whole document.
    auto it = m_images.find(index);
    if (it != m_images.end())
        return it->second;
    const QImage& src = m_res.image(index);
    const int id = newObject();
    m_images.emplace(index, id);
    QImage rgb = src.convertToFormat(QImage::Format_RGB888);
    QByteArray dict = "/Type/XObject/Subtype/Image/Width " + QByteArray::number(rgb.width()) + "/Height "
        + QByteArray::number(rgb.height()) + "/ColorSpace/DeviceRGB/BitsPerComponent 8";
    int smask = 0;
    // Transparency goes into a separate grey image. It is written completely before the image's
    // own object begins, since objects cannot nest.
    if (src.hasAlphaChannel()) {
        QImage alpha = src.convertToFormat(QImage::Format_Alpha8);
        QByteArray a;
        // Row by row, because QImage pads its lines to multiples of four bytes: an image 5 pixels
        // wide has 5 bytes of alpha per row but 8 in memory. The padding must not reach the file.
        for (int y = 0; y < alpha.height(); ++y)
            a.append(reinterpret_cast<const char*>(alpha.constScanLine(y)), alpha.width());
        smask = newObject();
        writeStream(smask,
                    "/Type/XObject/Subtype/Image/Width " + QByteArray::number(alpha.width()) + "/Height "
                        + QByteArray::number(alpha.height()) + "/ColorSpace/DeviceGray/BitsPerComponent 8",
                    a, true);
        dict += "/SMask " + QByteArray::number(smask) + " 0 R";
    }
    const int level = std::clamp(m_opt.imageCompressionLevel, 0, 100);
    // The level is the reverse of JPEG quality: 25 saves at quality 75. Level 0 and images with
    // transparency stay lossless and are deflated, whatever the report's compression option says.
    if (level > 0 && !src.hasAlphaChannel()) {
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        rgb.save(&buf, "JPG", 100 - level);
        writeStream(id, dict + "/Filter/DCTDecode", jpeg, false);
    } else {
        QByteArray raw;
        for (int y = 0; y < rgb.height(); ++y)
            raw.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        writeStream(id, dict, raw, true);
    }
    return id;
}

void PdfWriter::addPage(const Page& page, const Resources& res)
{
    // The thread starts with the first page, so a document without pages never has one;
    // endDocument checks for that.
    if (!m_thread)
        m_thread = std::make_unique<PageThread>();
    // The slot of the page kInFlight pages back is free once fewer than kInFlight are unfinished.
    m_thread->waitBelow(kInFlight);
    // The resources are copied only when a count has changed. The font and image caches are kept
    // across the copy, so entries may be added but an existing index must keep its meaning.
    if (res.fontCount() != m_res.fontCount() || res.imageCount() != m_res.imageCount()) {
        m_thread->wait(); // only the generator touches the writer until the next post
        m_res = res;
    }
    // If kInFlight were 4, the ninth page would take the slot of the fifth. Jobs run in order and
    // at most three are unfinished here, the sixth to the eighth, so the fifth is done.
    Page& copy = m_copies[m_posted++ % kInFlight];
    copy = page;
    m_thread->post([this, &copy] { writePage(copy); });
}

void PdfWriter::writePage(const Page& page)
{
    // Runs on the worker thread. The height is rounded once, so every y on the page is measured
    // from the same bottom edge.
    const PageCoordinates at{std::llround(page.sizeMm().height() * 72 / 25.4 * 100)};
    QByteArray& c = m_content;
    c.resize(0);
    // The order is the painting order: shapes lie under images, images under lines, and text is on
    // top.
    writeShapes(c, page, at);
    writeImages(c, page, at);
    writeLines(c, page, at);
    writeTexts(c, page, at);
    const int contents = newObject();
    writeStream(contents, QByteArray(), c, m_opt.compress);
    // Must come before the next line: pageObject reserves the page's number and appends it to
    // m_pageObjects, where back() finds it.
    const QByteArray dict = pageObject(page, contents);
    beginObject(m_pageObjects.back());
    write(dict);
}

void PdfWriter::writeImages(QByteArray& c, const Page& page, const PageCoordinates& at)
{
    const auto L = PageCoordinates::length;
    for (const ImageItem& im : page.images()) {
        image(static_cast<int>(im.image)); // written once per document, named /Im<index>
        // The matrix stretches the unit square that an image fills to the item's box, with its
        // lower left corner at x and y. q and Q confine it, or everything after would be scaled
        // too.
        c.append("q ");
        num(c, L(im.w));
        c.append(" 0 0 ");
        num(c, L(im.h));
        c.append(' ');
        num(c, at.x(im.x));
        c.append(' ');
        num(c, at.y(im.y) - L(im.h));
        c.append(" cm /Im" + QByteArray::number(static_cast<int>(im.image)) + " Do Q\n");
    }
}

// Appends the escaped text to `bytes` and returns its width in font units. As a side effect it
// notes the characters in the font, which decides what is embedded later.
PdfWriter::EncodedText PdfWriter::encodeText(Font& f, const char* utf8, qsizetype size, QByteArray& bytes)
{
    // Printable ASCII, nearly every text of a report, is its own WinAnsi encoding.
    for (qsizetype i = 0; i < size; ++i)
        if (utf8[i] < 0x20 || utf8[i] >= 0x7F) // so is every byte of a longer UTF-8 sequence
            return encodeText(f, QString::fromUtf8(utf8, size), bytes);
    if (!f.object)
        f.object = newObject();
    EncodedText out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = utf8[i];
        f.used[static_cast<unsigned char>(c)] = true;
        out.units += f.asciiAdvance[static_cast<unsigned char>(c)];
        // Bytes are copied in stretches. For "a(b" the "a" and a backslash are appended here and
        // `from` stays on the parenthesis, so the last append adds "(b".
        if (c == '(' || c == ')' || c == '\\') {
            bytes.append(utf8 + from, i - from);
            bytes.append('\\');
            from = i;
        }
    }
    bytes.append(utf8 + from, size - from);
    return out;
}

PdfWriter::EncodedText PdfWriter::encodeText(Font& f, const QString& text, QByteArray& bytes)
{
    const FontFace& face = *f.face;
    const QList<uint> ucs = text.toUcs4();
    EncodedText out;
    // A single character outside WinAnsi sends the whole text to the composite font, since one
    // operand can be shown in only one font.
    for (const uint ch : ucs)
        out.unicode = out.unicode || !winAnsi(ch);
    if (!out.unicode) {
        if (!f.object)
            f.object = newObject();
        for (const uint ch : ucs) {
            const unsigned char code = winAnsi(ch);
            f.used[code] = true;
            out.units += face.advance(face.glyph(ch));
            appendStringByte(bytes, static_cast<char>(code));
        }
        return out;
    }
    if (!f.unicodeObject) {
        f.unicodeObject = newObject();
        f.unicodeName = "U" + f.name.mid(1);
    }
    for (const uint ch : ucs) {
        const std::uint16_t g = face.glyph(ch);
        // emplace keeps the first character seen for a glyph; if two characters share a glyph,
        // copied text shows the first.
        f.glyphs.emplace(g, ch);
        out.units += face.advance(g);
        // High byte first, as Identity-H reads codes. Either byte may happen to be a delimiter:
        // glyph 0x0128 ends in 0x28, a parenthesis, and must be escaped.
        appendStringByte(bytes, static_cast<char>(g >> 8));
        appendStringByte(bytes, static_cast<char>(g & 0xFF));
    }
    return out;
}

void PdfWriter::writeTexts(QByteArray& c, const Page& page, const PageCoordinates& at)
{
    if (page.runs().empty())
        return;
    const auto L = PageCoordinates::length;
    c.append("BT\n");
    int curFont = -1; // resource index x 2 (+1 composite): sizes differ within a face
    QRgb curColor = 0x01000000; // never a real colour: the first text sets its own
    // Start of the last Td. The operator moves relative to that point, not to where the text
    // ended; BT resets it to the origin.
    long long lx = 0, ly = 0;
    double pen = 0; // points
    bool inArray = false;
    for (const TextRun& r : page.runs()) {
        Font& f = font(r.font);
        const FontSpec& spec = m_res.font(r.font);
        const FontFace& face = *f.face;
        // WinAnsi bytes, or glyph numbers when a character has no WinAnsi code
        m_text.resize(1); // the operand with its parentheses, appended in one piece
        m_text[0] = '(';
        const EncodedText text = encodeText(f, page.utf8(r), r.length, m_text);
        if (m_text.size() == 1)
            continue;
        const int fontKey = r.font * 2 + (text.unicode ? 1 : 0);
        // Font units to points: 1024 units in a face of 2048 per em at size 10 are 5 points.
        const double widthPt = text.units * spec.size / face.unitsPerEm();
        long long x = at.x(r.x);
        // In a box 10000 wide, a text of 4000 moves by 6000 for right alignment and 3000 for
        // centred. A text wider than its box gets a negative shift and begins left of it.
        if (r.align == Align::Right)
            x += L(r.w) - std::llround(widthPt * 100);
        else if (r.align == Align::Center)
            x += (L(r.w) - std::llround(widthPt * 100)) / 2;
        // The run gives the top of the text but PDF places the baseline, which lies one ascent
        // lower.
        const long long y = at.y(r.y) - std::llround(face.ascent() * spec.size * 100.0 / face.unitsPerEm());
        // Texts of one line in one font go into a single TJ array: the gaps become
        // offsets in thousandths of the font size, placed from the real pen position.
        const bool sameLine = inArray && y == ly && fontKey == curFont && spec.color.rgba() == curColor;
        if (sameLine) {
            // A number in TJ moves the pen back, so a gap to the right is negative. With the pen
            // at 20, the text at 26 and size 12 it is -500.
            const long long gap = std::llround((pen - x / 100.0) * 1000 / spec.size);
            if (gap != 0)
                num(c, gap * 100);
            // The pen moves by the rounded gap, as the reader's will, so rounding errors do not
            // add up along a line.
            pen -= gap * spec.size / 1000.0;
        } else {
            // The open array must be closed before any font, colour or position operator.
            if (inArray)
                c.append("]TJ\n");
            if (fontKey != curFont) {
                c.append('/');
                c.append(text.unicode ? f.unicodeName : f.name);
                c.append(' ');
                numf(c, spec.size);
                c.append(" Tf\n");
                curFont = fontKey;
            }
            if (spec.color.rgba() != curColor) {
                color(c, spec.color.rgba(), "rg");
                curColor = spec.color.rgba();
            }
            num(c, x - lx);
            c.append(' ');
            num(c, y - ly);
            c.append(" Td[");
            lx = x;
            ly = y;
            pen = x / 100.0;
            inArray = true;
        }
        m_text.append(')');
        c.append(m_text);
        pen += widthPt;
    }
    if (inArray)
        c.append("]TJ\n");
    c.append("ET\n");
}

QByteArray PdfWriter::pageObject(const Page& page, int contents)
{
    // Kept in step with m_pageObjects, one entry per page; the outline needs both to point into a
    // page.
    m_pageHeights.push_back(page.sizeMm().height() * 72 / 25.4);
    m_pageObjects.push_back(newObject());
    QByteArray dict = "<</Type/Page/Parent " + QByteArray::number(m_pages) + " 0 R/MediaBox[0 0 ";
    numf(dict, page.sizeMm().width() * 72 / 25.4);
    dict.append(' ');
    numf(dict, page.sizeMm().height() * 72 / 25.4);
    // All pages name the same resources object, which is written at the end. The text closes the
    // object, but opening it is left to writePage.
    dict += "]/Resources " + QByteArray::number(m_resources) + " 0 R/Contents " + QByteArray::number(contents) + " 0 R>>\nendobj\n";
    return dict;
}

namespace {

// Font units in thousandths of the text size, as PDF's font dictionaries take them.
QByteArray thousandths(const FontFace& face, int units)
{
    // A 1024-unit advance in a face of 2048 units per em becomes 500.
    return QByteArray::number(std::lround(units * 1000.0 / face.unitsPerEm()));
}

// The subset's name: a tag of six letters drawn from what it holds, '+', the face's name.
QByteArray subsetName(const FontFace& face, const std::map<char32_t, std::uint16_t>& chars,
                      const std::set<std::uint16_t>& extra)
{
    // PDF asks for such a tag on a subset's name. Drawing it from the contents gives equal subsets
    // equal names and makes different ones very likely to differ; the hash serves nothing else.
    QByteArray hashInput = face.postScriptName().toLatin1();
    for (const auto& [u, g] : chars)
        hashInput += QByteArray::number(static_cast<int>(u)) + ',';
    for (const std::uint16_t g : extra)
        hashInput += 'g' + QByteArray::number(g);
    const QByteArray hash = QCryptographicHash::hash(hashInput, QCryptographicHash::Md5);
    QByteArray tag;
    // The cast keeps bytes above 127 from being negative, which would fall before 'A'. A byte of
    // 31 gives 5 and so 'F'.
    for (int i = 0; i < 6; ++i)
        tag.append(static_cast<char>('A' + static_cast<unsigned char>(hash[i]) % 26));
    return tag + '+' + face.postScriptName().toLatin1();
}

// The ToUnicode CMap of the composite font: each glyph number to its character (UTF-16),
// in blocks of at most 100.
QByteArray toUnicodeCMap(const std::map<std::uint16_t, char32_t>& glyphs)
{
    QByteArray cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    auto hex16 = [](unsigned v) { return QByteArray::number(v, 16).rightJustified(4, '0').toUpper(); };
    auto it = glyphs.begin();
    while (it != glyphs.end()) {
        QByteArray block;
        int n = 0;
        // The CMap format allows at most 100 entries in a block, and the count precedes them, so
        // each block is gathered first: 250 glyphs make 100, 100 and 50.
        for (; it != glyphs.end() && n < 100; ++it, ++n) {
            QByteArray uni;
            const char32_t u = it->second;
            // Beyond U+FFFF the character is written as a surrogate pair: U+1F600 leaves 0xF600,
            // which splits into D83D and DE00.
            if (u > 0xFFFF)
                uni = hex16(0xD800 + ((u - 0x10000) >> 10)) + hex16(0xDC00 + ((u - 0x10000) & 0x3FF));
            else
                uni = hex16(u);
            block += '<' + hex16(it->first) + "><" + uni + ">\n";
        }
        cmap += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    return cmap;
}

} // namespace

// The font's subset, its descriptor, then the simple font and the composite one as far as
// the pages used them.
void PdfWriter::writeFont(Font& f)
{
    // Must run after the last page, because the subset, the widths and the maps are all drawn from
    // what the texts used.
    const FontFace& face = *f.face;
    std::map<char32_t, std::uint16_t> chars;
    int first = 256, last = -1;
    for (int code = 0; code < 256; ++code) {
        if (!f.used[code])
            continue;
        const char32_t u = fromWinAnsi(static_cast<unsigned char>(code));
        chars[u] = face.glyph(u);
        first = std::min(first, code);
        last = std::max(last, code);
    }
    // The composite font's glyphs are passed by number, the simple font's by character; the one
    // subset holds both.
    std::set<std::uint16_t> extra;
    for (const auto& [g, u] : f.glyphs)
        extra.insert(g);
    const QByteArray baseFont = subsetName(face, chars, extra);

    const FontSubsetResult subset = subsetTrueType(face, chars, extra);
    const int file = newObject();
    // /Length1 is the size before compression, which PDF requires for TrueType programs beside the
    // stream's own /Length.
    writeStream(file, "/Length1 " + QByteArray::number(subset.program.size()), subset.program, true);
    const int descriptor = writeFontDescriptor(face, baseFont, file);
    if (f.object)
        writeSimpleFont(f, baseFont, descriptor, first, last);
    if (f.unicodeObject)
        writeCompositeFont(f, baseFont, descriptor, subset.newGlyph);
}

int PdfWriter::writeFontDescriptor(const FontFace& face, const QByteArray& baseFont, int fontFile)
{
    const auto bb = face.bbox();
    const int descriptor = newObject();
    beginObject(descriptor);
    // The minus sign before the descent is written here, so descent() has to be a positive depth
    // below the baseline.
    write("<</Type/FontDescriptor/FontName/" + baseFont + "/Flags " + QByteArray::number(face.flags()) + "/FontBBox["
          + thousandths(face, bb[0]) + ' ' + thousandths(face, bb[1]) + ' ' + thousandths(face, bb[2]) + ' '
          + thousandths(face, bb[3]) + "]/ItalicAngle " + QByteArray::number(face.italicAngle(), 'f', 2) + "/Ascent "
          + thousandths(face, face.ascent()) + "/Descent -" + thousandths(face, face.descent()) + "/CapHeight "
          + thousandths(face, face.capHeight()) + "/StemV 80/FontFile2 " + QByteArray::number(fontFile)
          + " 0 R>>\nendobj\n");
    return descriptor;
}

void PdfWriter::writeSimpleFont(const Font& f, const QByteArray& baseFont, int descriptor, int first, int last)
{
    const FontFace& face = *f.face;
    QByteArray widths = "[";
    for (int code = first; code <= last; ++code) {
        // The array is read by position from FirstChar, so codes not used in between need a place
        // too: with only 65 and 67 used, 66 gets 0.
        const int w = f.used[code] ? face.advance(face.glyph(fromWinAnsi(static_cast<unsigned char>(code)))) : 0;
        widths += thousandths(face, w);
        widths += code < last ? " " : "]";
    }
    beginObject(f.object);
    write("<</Type/Font/Subtype/TrueType/BaseFont/" + baseFont + "/FirstChar " + QByteArray::number(first)
          + "/LastChar " + QByteArray::number(last) + "/Widths" + widths + "/Encoding/WinAnsiEncoding/FontDescriptor "
          + QByteArray::number(descriptor) + " 0 R>>\nendobj\n");
}

// Composite font: codes are the face's glyph numbers, mapped to the subset's.
void PdfWriter::writeCompositeFont(const Font& f, const QByteArray& baseFont, int descriptor,
                                   const std::vector<int>& newGlyph)
{
    const FontFace& face = *f.face;
    const int maxCid = f.glyphs.empty() ? 0 : f.glyphs.rbegin()->first;
    // Two bytes for each code up to the highest glyph used: a highest glyph of 300 makes 602
    // bytes. Codes not used stay 0, the missing-glyph shape.
    QByteArray cidToGid(2 * (maxCid + 1), '\0');
    QByteArray w = "[";
    for (const auto& [g, u] : f.glyphs) {
        // The codes in the pages are the face's glyph numbers, but the subset renumbers its
        // glyphs. One that the subset does not hold leads to glyph 0.
        const int ng = g < newGlyph.size() ? std::max(0, newGlyph[g]) : 0;
        cidToGid[2 * g] = static_cast<char>(ng >> 8);
        cidToGid[2 * g + 1] = static_cast<char>(ng & 0xFF);
        w += QByteArray::number(g) + '[' + thousandths(face, face.advance(g)) + ']';
    }
    w += ']';
    const int map = newObject();
    writeStream(map, QByteArray(), cidToGid, true);

    const int toUnicode = newObject();
    writeStream(toUnicode, QByteArray(), toUnicodeCMap(f.glyphs), true);

    const int cidFont = newObject();
    beginObject(cidFont);
    write("<</Type/Font/Subtype/CIDFontType2/BaseFont/" + baseFont
          + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor "
          + QByteArray::number(descriptor) + " 0 R/W" + w + "/CIDToGIDMap " + QByteArray::number(map) + " 0 R>>\nendobj\n");
    beginObject(f.unicodeObject);
    write("<</Type/Font/Subtype/Type0/BaseFont/" + baseFont + "/Encoding/Identity-H/DescendantFonts["
          + QByteArray::number(cidFont) + " 0 R]/ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>\nendobj\n");
}

namespace {

// A text string in UTF-16 with its byte-order mark: bookmark titles keep every character.
QByteArray pdfTextString(const QString& s)
{
    // Hexadecimal form needs no escaping, and surrogate pairs pass through unit by unit: "A"
    // becomes <FEFF0041>.
    QByteArray out("<FEFF");
    for (const QChar ch : s)
        out += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    out += '>';
    return out;
}

} // namespace

int PdfWriter::writeOutline()
{
    // 0 tells endDocument to leave the outline out of the catalog. Without pages there would be
    // nothing to point at, and the clamp in writeOutlineLevel needs at least one.
    if (m_outline.empty() || m_pageObjects.empty())
        return 0;
    const int root = newObject();
    int visible = 0;
    const auto [first, last] = writeOutlineLevel(m_outline, root, true, visible);
    beginObject(root);
    write("<</Type/Outlines/First " + QByteArray::number(first) + " 0 R/Last " + QByteArray::number(last)
          + " 0 R/Count " + QByteArray::number(visible) + ">>\nendobj\n");
    return root;
}

std::pair<int, int> PdfWriter::writeOutlineLevel(const std::vector<OutlineNode>& nodes, int parent, bool open,
                                                 int& visible)
{
    // All numbers of a level are reserved first, because each entry names both its neighbours. The
    // list must not be empty, as the first and last numbers are returned; both callers check that.
    std::vector<int> ids;
    ids.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        ids.push_back(newObject());
    if (open)
        visible += static_cast<int>(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const OutlineNode& node = nodes[i];
        QByteArray dict = "<</Title" + pdfTextString(node.title) + "/Parent " + QByteArray::number(parent) + " 0 R";
        if (i > 0)
            dict += "/Prev " + QByteArray::number(ids[i - 1]) + " 0 R";
        if (i + 1 < nodes.size())
            dict += "/Next " + QByteArray::number(ids[i + 1]) + " 0 R";
        if (!node.children.empty()) {
            // only the outermost level opens: a long report's tree starts readable
            int below = 0;
            // The children are written in full here, which is why this entry's own object begins
            // only at the end of the loop body. `below` stays 0 for a closed level and is not
            // used.
            const auto [first, last] = writeOutlineLevel(node.children, ids[i], false, below);
            // A negative count means the entry is shown closed; its size is how many entries
            // opening it would reveal, here just the direct children.
            dict += "/First " + QByteArray::number(first) + " 0 R/Last " + QByteArray::number(last) + " 0 R/Count -"
                + QByteArray::number(static_cast<int>(node.children.size()));
        }
        // Page numbers here count from 0 in the order written; one outside the document leads to
        // the first or last page.
        const size_t page = static_cast<size_t>(std::clamp(node.page, 0, static_cast<int>(m_pageObjects.size()) - 1));
        dict += "/Dest[" + QByteArray::number(m_pageObjects[page]) + " 0 R/XYZ 0 ";
        // `top` is in mm from the page's upper edge: on a page 297 mm high, 20 mm down is 841.89 -
        // 56.69 = 785.2 points.
        numf(dict, m_pageHeights[page] - node.top * 72 / 25.4);
        dict += " null]>>\nendobj\n";
        beginObject(ids[i]);
        write(dict);
    }
    return {ids.front(), ids.back()};
}

void PdfWriter::endDocument()
{
    if (m_offsets.empty())
        throw Exception(QStringLiteral("The PDF document was never begun"));
    // Rethrows a failure of any page job, so a broken document never gets its trailer. After it
    // the worker is idle, and this thread may use the writer.
    if (m_thread)
        m_thread->wait();
    QByteArray fonts, xobjects;
    for (auto& f : m_fonts) {
        // May reserve further objects, as may the outline; all of that has to happen before the
        // table below is built.
        writeFont(*f);
        if (f->object)
            fonts += '/' + f->name + ' ' + QByteArray::number(f->object) + " 0 R";
        if (f->unicodeObject)
            fonts += '/' + f->unicodeName + ' ' + QByteArray::number(f->unicodeObject) + " 0 R";
    }
    for (const auto& [index, id] : m_images)
        xobjects += "/Im" + QByteArray::number(index) + ' ' + QByteArray::number(id) + " 0 R";

    beginObject(m_resources);
    write("<</ProcSet[/PDF/Text/ImageB/ImageC]/Font<<" + fonts + ">>/XObject<<" + xobjects + ">>>>\nendobj\n");
    QByteArray kids;
    for (int p : m_pageObjects)
        kids += QByteArray::number(p) + " 0 R ";
    beginObject(m_pages);
    write("<</Type/Pages/Kids[" + kids.trimmed() + "]/Count " + QByteArray::number(pageCount()) + ">>\nendobj\n");
    const int outlines = writeOutline();
    beginObject(m_catalog);
    write("<</Type/Catalog/Pages " + QByteArray::number(m_pages) + " 0 R"
          + (outlines ? "/Outlines " + QByteArray::number(outlines) + " 0 R/PageMode/UseOutlines" : QByteArray())
          + ">>\nendobj\n");
    beginObject(m_info);
    QByteArray info = "<</Producer(Valto report engine)/Title" + pdfString(m_title);
    if (!m_opt.author.isEmpty())
        info += "/Author" + pdfString(m_opt.author);
    info += "/CreationDate(D:" + QDateTime::currentDateTime().toString("yyyyMMddHHmmss").toLatin1() + ")>>\nendobj\n";
    write(info);

    // Taken after the last object and before the table itself: it is the position that startxref
    // must give.
    const qint64 xref = m_pos;
    QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size()) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        if (m_offsets[i] < 0)
            throw Exception(QStringLiteral("PDF object %1 was never written").arg(i));
        // Readers find entries by multiplication, so each is exactly 20 bytes, with the offset
        // padded to ten digits and a space before the line end: 1234 becomes 0000001234.
        table += QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    }
    // /Size is the highest object number plus one, which is the length of the list because entry 0
    // counts.
    table += "trailer\n<</Size " + QByteArray::number(m_offsets.size()) + "/Root " + QByteArray::number(m_catalog)
        + " 0 R/Info " + QByteArray::number(m_info) + " 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
    // The tail of the file is still in the buffer; without this the trailer would be missing.
    flush();
}

} // namespace valto::report

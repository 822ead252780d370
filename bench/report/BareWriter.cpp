/*
 * Takes a PDF of one fixed layout apart into numbered objects with their Flate streams inflated,
 * and writes such objects out again compressed at a chosen level. Reading goes from the header to
 * the cross-reference table by matching exact text, so it is no general PDF parser, and a layout
 * it does not expect throws. It strips the length and the Flate filter from each stream's
 * dictionary, and writing puts them back to fit the new data. Writing notes each object's byte
 * offset on the way, because the table at the end is built from them.
 */
#include "BareWriter.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <zlib.h>

namespace bare {

namespace {

[[noreturn]] void fail(const char* what, qsizetype at)
{
    throw std::runtime_error(std::string("not a PDF of the engine: ") + what + " at byte " + std::to_string(at));
}

// Inflates a whole zlib stream in 64 KiB pieces. The loop ends on the first result other than
// Z_OK; input that is cut short ends with an error code instead of Z_STREAM_END and throws.
QByteArray inflated(const QByteArray& in)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::runtime_error("inflateInit failed");
    QByteArray out;
    char chunk[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - z.avail_out));
    }
    // Released before the result is checked, so the throw below does not leak zlib's state.
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("a stream does not inflate");
    return out;
}

// Removes "/Key value" (a number) from a dictionary; returns the value.
long long takeNumber(QByteArray& dict, const QByteArray& key)
{
    // The space after the key keeps "/Length" from matching "/Length1". From "<</Length
    // 42/Type/X>>" it returns 42 and leaves "<</Type/X>>"; a missing key gives -1 and leaves the
    // dictionary as it was.
    const qsizetype at = dict.indexOf(key + ' ');
    if (at < 0)
        return -1;
    qsizetype end = at + key.size() + 1;
    while (end < dict.size() && dict[end] >= '0' && dict[end] <= '9')
        ++end;
    const long long value = dict.mid(at + key.size() + 1, end - at - key.size() - 1).toLongLong();
    dict.remove(at, end - at);
    return value;
}

// Checks the bounds before comparing, so callers may pass a failed search's -1 or a position past
// the end and simply get false.
bool holdsAt(const QByteArray& file, qsizetype at, const char* text)
{
    const qsizetype n = qstrlen(text);
    return at >= 0 && at + n <= file.size() && std::memcmp(file.constData() + at, text, n) == 0;
}

int trailerNumber(const QByteArray& file, const char* key)
{
    const qsizetype trailer = file.lastIndexOf("trailer");
    const qsizetype at = file.indexOf(key, trailer);
    if (trailer < 0 || at < 0)
        fail("no trailer entry", trailer);
    // atoi stops at the first character that is no digit, so "/Root 5 0 R" gives 5.
    return std::atoi(file.constData() + at + qstrlen(key));
}

} // namespace

Pdf read(const QByteArray& file)
{
    Pdf pdf;
    qsizetype pos = file.indexOf('\n', file.indexOf('\n') + 1) + 1; // past the two header lines
    // The leading newline keeps the search from stopping at "startxref"; the +1 then steps over it
    // to the table itself.
    const qsizetype xref = file.lastIndexOf("\nxref\n") + 1;
    while (pos < xref) {
        Object o;
        const qsizetype head = file.indexOf(" 0 obj\n", pos);
        if (head < 0 || head > xref)
            fail("object expected", pos);
        o.id = file.mid(pos, head - pos).toInt();
        // Seven is the length of " 0 obj\n".
        pos = head + 7;
        // The engine writes a dictionary on one line, then "stream" or "endobj".
        const qsizetype eol = file.indexOf('\n', pos);
        o.stream = holdsAt(file, eol, "\nstream\n");
        if (eol < 0 || (!o.stream && !holdsAt(file, eol, "\nendobj\n")))
            fail("dictionary on one line expected", pos);
        o.dict = file.mid(pos, eol - pos);
        if (!o.stream) {
            // "\nendobj\n" and "\nstream\n" are both eight characters long, so eol + 8 is the next
            // object here and the first data byte in the other branch.
            pos = eol + 8;
        } else {
            const long long length = takeNumber(o.dict, "/Length");
            const qsizetype data = eol + 8;
            // The stated length is trusted only if the end markers follow exactly there. Searching
            // for "endstream" instead could stop inside binary data.
            if (length < 0 || !holdsAt(file, data + length, "\nendstream\nendobj\n"))
                fail("stream length", data);
            o.data = file.mid(data, static_cast<qsizetype>(length));
            const bool deflated = o.dict.contains("/Filter/FlateDecode");
            o.dict.replace("/Filter/FlateDecode", "");
            if (deflated)
                o.data = inflated(o.data);
            // A filter still present after Flate is removed, such as "/Filter/DCTDecode", means
            // the data stays encoded and is copied as it is. A stream that had no filter at all is
            // marked for compression too.
            o.deflate = !o.dict.contains("/Filter");
            pos = data + static_cast<qsizetype>(length) + 18;
        }
        pdf.objects.push_back(std::move(o));
    }
    pdf.root = trailerNumber(file, "/Root ");
    pdf.info = trailerNumber(file, "/Info ");
    return pdf;
}

namespace {

// Output gathered in a buffer and handed to the system in large writes.
class Out {
public:
    explicit Out(const QString& fileName) : m_file(std::fopen(QFile::encodeName(fileName).constData(), "wb"))
    {
        if (!m_file)
            throw std::runtime_error("cannot open " + fileName.toStdString());
        // The buffer size has to be set before the first write to the file.
        std::setvbuf(m_file, nullptr, _IOFBF, 1 << 16);
    }
    // Closes the file only when an exception skipped close(); a destructor has no good way to
    // report a failure.
    ~Out()
    {
        if (m_file)
            std::fclose(m_file);
    }
    void put(const char* p, size_t n)
    {
        if (std::fwrite(p, 1, n, m_file) != n)
            throw std::runtime_error("write failed");
        m_pos += static_cast<long long>(n);
    }
    void put(const QByteArray& b) { put(b.constData(), static_cast<size_t>(b.size())); }
    void close()
    {
        // fclose writes out what is still buffered, so a late write error shows here. The pointer
        // is cleared before the check so that the destructor does not close the file twice.
        const int rc = std::fclose(m_file);
        m_file = nullptr;
        if (rc != 0)
            throw std::runtime_error("close failed");
    }
    long long pos() const { return m_pos; }

private:
    std::FILE* m_file;
    long long m_pos = 0;
};

} // namespace

// Returns the size of the written file in bytes. One deflate state serves all streams and is reset
// for each, which saves allocating it again per object.
long long write(const Pdf& pdf, int level, const QString& fileName)
{
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    const std::unique_ptr<z_stream, int (*)(z_stream*)> zGuard(&z, deflateEnd);
    Out out(fileName);
    out.put(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    // Indexed by object number, with slot 0 for the table's free entry and -1 for not yet written.
    std::vector<long long> offsets(pdf.objects.size() + 1, -1);
    QByteArray packed;
    for (const Object& o : pdf.objects) {
        // Numbers must run from 1 to the object count without gaps. A duplicate passes here but
        // leaves another slot at -1: numbers 1, 1, 3 fail below with object 2 missing.
        if (o.id <= 0 || static_cast<size_t>(o.id) >= offsets.size())
            throw std::runtime_error("object number out of range");
        offsets[static_cast<size_t>(o.id)] = out.pos();
        out.put(QByteArray::number(o.id) + " 0 obj\n");
        if (!o.stream) {
            out.put(o.dict);
            out.put("\nendobj\n", 8);
            continue;
        }
        const QByteArray* body = &o.data;
        if (o.deflate) {
            deflateReset(&z);
            // deflateBound gives room for the worst case, so a single call with Z_FINISH can
            // complete the stream.
            packed.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(o.data.size()))));
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(o.data.constData()));
            z.avail_in = static_cast<uInt>(o.data.size());
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = static_cast<uInt>(packed.size());
            if (deflate(&z, Z_FINISH) != Z_STREAM_END)
                throw std::runtime_error("deflate failed");
            packed.resize(static_cast<qsizetype>(z.total_out));
            body = &packed;
        }
        // Cuts the closing ">>" to add the entries: "<</Type/X>>" with 120 packed bytes becomes
        // "<</Type/X/Filter/FlateDecode/Length 120>>".
        out.put(o.dict.left(o.dict.size() - 2) + (o.deflate ? "/Filter/FlateDecode" : "") + "/Length "
                + QByteArray::number(body->size()) + ">>\nstream\n");
        out.put(*body);
        out.put("\nendstream\nendobj\n", 18);
    }
    const long long xref = out.pos();
    out.put("xref\n0 " + QByteArray::number(offsets.size()) + "\n0000000000 65535 f \n");
    char entry[40];
    for (size_t i = 1; i < offsets.size(); ++i) {
        if (offsets[i] < 0)
            throw std::runtime_error("object " + std::to_string(i) + " missing");
        // PDF readers find an entry by its number, so each must be exactly 20 bytes, the space
        // before the newline included. The first object follows the 15 header bytes and gets
        // "0000000015 00000 n ".
        out.put(entry, static_cast<size_t>(std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offsets[i])));
    }
    out.put("trailer\n<</Size " + QByteArray::number(offsets.size()) + "/Root " + QByteArray::number(pdf.root)
            + " 0 R/Info " + QByteArray::number(pdf.info) + " 0 R>>\nstartxref\n" + QByteArray::number(xref)
            + "\n%%EOF\n");
    out.close();
    return out.pos();
}

} // namespace bare

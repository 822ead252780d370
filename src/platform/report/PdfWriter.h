#pragma once

#include "platform/report/Generator.h"
#include "platform/report/Report.h"

#include <QByteArray>
#include <QIODevice>
#include <map>
#include <memory>
#include <vector>

namespace valto::report {

class FontFace;
struct PageCoordinates;

// A small PDF 1.4 writer for display lists: texts as PDF text operators in embedded TrueType
// subset fonts (WinAnsi encoding), rectangles, lines and images, deflated content streams.
// Pages stream out as they come; fonts are completed at the end. A page is written (its content
// stream made, deflated and written) on a thread of its own while the generator lays out the
// next ones; between addPage() calls only that thread touches the writer's document state.
class PdfWriter : public PageSink {
public:
    // zlib's level for every deflated stream: its default, the knee of size against time.
    static constexpr int kDeflateLevel = 6;

    PdfWriter(QIODevice* out, const PdfOptions& options);
    ~PdfWriter() override;

    void beginDocument(const Report& report, const Resources& resources) override;
    void addPage(const Page& page, const Resources& resources) override;
    // Written as the file's bookmarks, each going to the top of its group's header.
    void addOutline(const std::vector<OutlineNode>& outline) override { m_outline = outline; }
    void endDocument() override;

    int pageCount() const { return static_cast<int>(m_pageObjects.size()); }
    qint64 bytesWritten() const { return m_pos; }

private:
    struct Font;
    struct Deflater;
    class PageThread;
    int newObject();
    void beginObject(int id);
    // Output is gathered and handed to the device in large writes.
    void write(const QByteArray& b);
    void write(const char* data, qsizetype size);
    void flush();
    void put(const QByteArray& bytes); // to the device, now
    // The page thread's part of addPage(): the page's content stream and objects.
    void writePage(const Page& page);
    void writeStream(int id, const QByteArray& dict, const QByteArray& data, bool compress);
    // By resource index, from the copy of the document's resources the page thread reads.
    Font& font(int index);
    int image(int index);
    // A face's subset, descriptor, and the simple and composite fonts the pages used.
    void writeFont(Font& f);
    int writeFontDescriptor(const FontFace& face, const QByteArray& baseFont, int fontFile);
    void writeSimpleFont(const Font& f, const QByteArray& baseFont, int descriptor, int first, int last);
    void writeCompositeFont(const Font& f, const QByteArray& baseFont, int descriptor,
                            const std::vector<int>& newGlyph);
    // The outline dictionary and its items; returns the dictionary's object, 0 when empty.
    int writeOutline();
    // Writes `nodes` (the children of `parent`); returns the first and last object and the
    // number of items open below the parent.
    std::pair<int, int> writeOutlineLevel(const std::vector<OutlineNode>& nodes, int parent, bool open, int& visible);

    // The content stream of a page, one kind of element after the other.
    void writeImages(QByteArray& content, const Page& page, const PageCoordinates& at);
    void writeTexts(QByteArray& content, const Page& page, const PageCoordinates& at);
    // The page's dictionary; its object number is taken now, its bytes written after the content.
    QByteArray pageObject(const Page& page, int contents);
    // A text's bytes in the face's simple font, or in its composite one when a character has
    // no WinAnsi code, appended to `bytes` escaped (without the parentheses); marks what the
    // font must embed.
    struct EncodedText {
        long units = 0;   // advance in font units
        bool unicode = false;
    };
    EncodedText encodeText(Font& f, const char* utf8, qsizetype size, QByteArray& bytes);
    EncodedText encodeText(Font& f, const QString& text, QByteArray& bytes);

    QIODevice* m_out;
    PdfOptions m_opt;
    QString m_title;
    qint64 m_pos = 0;
    std::vector<qint64> m_offsets; // by object number (0 unused)
    std::vector<int> m_pageObjects;
    std::vector<double> m_pageHeights; // points
    std::vector<OutlineNode> m_outline;
    std::vector<std::unique_ptr<Font>> m_fonts; // one per face: sizes and colours are operators
    std::vector<Font*> m_fontOfIndex;           // by resource index
    std::map<int, int> m_images;               // resource index -> object
    int m_catalog = 0, m_pages = 0, m_info = 0, m_resources = 0;
    QByteArray m_content; // reused per page
    QByteArray m_text; // one text's string operand, reused
    QByteArray m_buffer;
    std::unique_ptr<Deflater> m_deflater;
    // What the page thread works on: copies of the pages (their text pools shared), and of
    // the resources, renewed when the generator has added to them while the thread is idle.
    static constexpr int kInFlight = 4;
    Page m_copies[kInFlight];
    unsigned m_posted = 0;
    Resources m_res;
    std::unique_ptr<PageThread> m_thread; // last: it stops before the rest goes
};

} // namespace valto::report

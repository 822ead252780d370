#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The floor under the engine's PDF output: the same objects, their bytes already made, only
// compressed, numbered and written. What the engine spends above it is layout and the making
// of its content streams.
namespace bare {

// One object of a PDF: its dictionary (or whole body) and, for a stream, the data uncompressed.
struct Object {
    int id = 0;
    QByteArray dict;   // for a stream to deflate: without /Length and /Filter/FlateDecode
    QByteArray data;
    bool stream = false;
    bool deflate = false; // a stream with a filter of its own (a JPEG) is written as it is
};

struct Pdf {
    std::vector<Object> objects; // in file order
    int root = 0, info = 0;
};

// The objects of a PDF the engine wrote with content compression off; font files and other
// deflated streams are inflated back. Throws std::runtime_error on a file it did not write.
Pdf read(const QByteArray& file);

// Writes `pdf` to `fileName`: streams deflated at `level`, then the cross-reference table and
// the trailer, all through one buffer. Returns the bytes written.
long long write(const Pdf& pdf, int level, const QString& fileName);

} // namespace bare

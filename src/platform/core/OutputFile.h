#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QFileDevice;
class QIODevice;
class QSaveFile;

namespace valto {

// Past a file-size limit (ulimit -f) the system ends a process with SIGXFSZ before its write
// can fail. Programs call this once at start: the write then fails with EFBIG, and the writer
// of the file says which file and why.
void ignoreFileSizeSignal();

// A file written whole or not at all: into a temporary file beside it, renamed over it by
// commit(). A path that exists but is no regular file (a device, a pipe) is written in place,
// since renaming over it would replace the device itself. Writes reach the system directly,
// so a failure keeps the system's reason ("No space left on device", "File too large").
// Without commit() nothing changes at the path.
class OutputFile {
public:
    explicit OutputFile(const QString& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open();
    // All of `data`, or false; a write the system cut short is carried on until it fails.
    bool write(const QByteArray& data);
    bool commit();
    // Why the last step failed.
    QString errorString() const;
    // The open file, for writers that take a device: its writes may stop short of the whole.
    QIODevice& device();

private:
    QFileDevice& file() const;

    std::unique_ptr<QSaveFile> m_save;
    std::unique_ptr<QFile> m_direct;
};

// Writes all of `data` to `device`, carrying on after writes the system cut short; false when
// a write failed (the device's errorString() then gives the reason).
bool writeFully(QIODevice& device, const QByteArray& data);

} // namespace valto

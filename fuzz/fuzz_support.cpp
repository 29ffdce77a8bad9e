/*
 * Turns a libFuzzer input into byte arrays, GBK text and lines, and keeps one scratch folder on
 * disk. The text helpers build on each other: Lines splits what GbkText decodes from Bytes. Fresh
 * and Write share one temporary directory, so a written file stays until the next Fresh.
 */
#include "fuzz_support.h"

#include "platform/gbk_codec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

void Fail(const char *file, int line, const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::abort();
}

QByteArray Bytes(FuzzedDataProvider &in, size_t maxBytes)
{
    // The string may end before maxBytes: a backslash followed by a character other than a
    // backslash ends it.
    const std::string s = in.ConsumeRandomLengthString(maxBytes);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray RemainingBytes(FuzzedDataProvider &in)
{
    const std::string s = in.ConsumeRemainingBytesAsString();
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString GbkText(FuzzedDataProvider &in, size_t maxBytes)
{
    return platform::fromGbk(Bytes(in, maxBytes));
}

QStringList Lines(FuzzedDataProvider &in, size_t maxBytes)
{
    QStringList lines = GbkText(in, maxBytes).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

namespace {
QTemporaryDir &dir()
{
    static QTemporaryDir d;
    return d;
}
} // namespace

QString Folder::Fresh()
{
    QDir d(dir().path());
    // This deletes the folder itself too, so mkpath must make it again before Write can open a
    // file.
    d.removeRecursively();
    QDir().mkpath(dir().path());
    return dir().path();
}

void Folder::Write(const QString &name, const QByteArray &bytes)
{
    QFile f(QDir(dir().path()).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        Fail(__FILE__, __LINE__, "writing the input file", name);
}

} // namespace fuzzing

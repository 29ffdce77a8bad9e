#include "pictures/picture_file.h"

#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <cstdlib>

namespace pictures {

namespace {

// The largest picture the devices take is under 2 MB at four bytes a pixel;
// the decoder gets room for that and its working copies, no more.
constexpr int kDecoderMegabytes = 16;
// A picture of that size is a few megabytes in any of the formats; a file far
// beyond is not one of ours, and is not read into memory.
constexpr qint64 kFileByteLimit = 64 * 1024 * 1024;

QImage onWhite(const QImage &decoded)
{
    QImage canvas(decoded.size(), QImage::Format_RGB32);
    canvas.fill(qRgb(255, 255, 255));
    QPainter painter(&canvas);
    painter.drawImage(0, 0, decoded);
    return canvas;
}

quint32 le32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// An uncompressed BMP shorter than its rows: the decoder reads what is there
// and leaves the rest of the picture as it happens to be.
bool bmpComplete(const QByteArray &bytes)
{
    if (bytes.size() < 30)
        return false;
    const quint32 offset = le32(bytes, 10);
    const quint32 headerSize = le32(bytes, 14);
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    quint32 compression = 0;
    if (headerSize == 12) {   // the old OS/2 header
        width = le16(bytes, 18);
        height = le16(bytes, 20);
        bitsPerPixel = le16(bytes, 24);
    } else {
        if (bytes.size() < 34)
            return false;
        width = qint32(le32(bytes, 18));
        height = qint32(le32(bytes, 22));   // negative: rows top down
        bitsPerPixel = le16(bytes, 28);
        compression = le32(bytes, 30);
    }
    // Run-length coded rows have no fixed size; that decoder stops at their end.
    constexpr quint32 kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return true;
    const qint64 rowBytes = (std::llabs(width) * bitsPerPixel + 31) / 32 * 4;
    return bytes.size() >= qint64(offset) + rowBytes * std::llabs(height);
}

// A JPEG cut short: the decoder fills what is missing with grey and calls it
// a success. Markers cannot occur inside the coded data, so a whole file has
// its end-of-image marker after its last start-of-scan.
bool jpegComplete(const QByteArray &bytes)
{
    const qsizetype lastScan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    return bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2)) > lastScan;
}

// A GIF cut short: the decoder shows what arrived. Walks the blocks up to
// the trailer; running out of bytes first means the file was cut.
bool gifComplete(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    const auto byteAt = [&bytes](qsizetype at) { return quint8(bytes.at(at)); };
    const auto colourTable = [&](quint8 flags) { return flags & 0x80 ? 3 << ((flags & 7) + 1) : 0; };
    // Sub-blocks, each led by its length, up to an empty one; the position after it.
    const auto skipSubBlocks = [&](qsizetype at) -> qsizetype {
        while (at < size && byteAt(at) != 0)
            at += 1 + byteAt(at);
        return at < size ? at + 1 : -1;
    };
    if (size < 13)
        return false;
    qsizetype at = 13 + colourTable(byteAt(10));
    while (at >= 0 && at < size) {
        switch (byteAt(at)) {
        case 0x3B:   // trailer
            return true;
        case 0x21:   // extension: label, then sub-blocks
            at = at + 2 <= size ? skipSubBlocks(at + 2) : -1;
            break;
        case 0x2C:   // image: descriptor, colour table, code size, sub-blocks
            if (at + 10 > size)
                return false;
            at = at + 10 + colourTable(byteAt(at + 9)) + 1;
            at = at <= size ? skipSubBlocks(at) : -1;
            break;
        default:
            return false;
        }
    }
    return false;
}

bool complete(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "gif")
        return gifComplete(bytes);
    if (format == "bmp")
        return bmpComplete(bytes);
    if (format == "jpeg" || format == "jpg")
        return jpegComplete(bytes);
    return true;
}

// The file's whole bytes are asked for only once its header passed.
LoadedPicture decode(QImageReader &reader, const PictureSizeCheck &check,
                     const std::function<std::optional<QByteArray>()> &wholeFile)
{
    reader.setAllocationLimit(kDecoderMegabytes);
    // Refuse from the header, before the decoder allocates anything.
    const QSize announced = reader.size();
    if (announced.isValid()) {
        if (const auto refusal = check(announced))
            return {QImage(), *refusal};
    }
    const auto bytes = wholeFile();
    if (!bytes)
        return {QImage(), kUnreadableText};
    const QByteArray format = reader.format();
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull() || !complete(*bytes, format))
        return {QImage(), kUnreadableText};
    // Not every format announces its size.
    if (const auto refusal = check(decoded.size()))
        return {QImage(), *refusal};
    return {onWhite(decoded), QString()};
}

} // namespace

std::optional<QString> CheckPictureSize(QSize size)
{
    if (size.width() > kMaxPictureWidth)
        return kTooWideText;
    if (size.height() > kMaxPictureHeight)
        return kTooHighText;
    if (qint64(size.width()) * size.height() > kMaxPicturePixels)
        return kTooManyPixelsText;
    return std::nullopt;
}

LoadedPicture LoadPicture(const QString &path)
{
    return LoadPicture(path, CheckPictureSize);
}

LoadedPicture LoadPicture(const QString &path, const PictureSizeCheck &check)
{
    QImageReader reader(path);
    QFile file(path);
    return decode(reader, check, [&file]() -> std::optional<QByteArray> {
        if (!file.open(QIODevice::ReadOnly) || file.size() > kFileByteLimit)
            return std::nullopt;
        return file.readAll();
    });
}

LoadedPicture LoadPicture(const PictureInHand &picture, const PictureSizeCheck &check)
{
    QBuffer buffer;
    buffer.setData(picture.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader, check, [&picture]() -> std::optional<QByteArray> {
        if (picture.bytes.size() > kFileByteLimit)
            return std::nullopt;
        return picture.bytes;
    });
}

} // namespace pictures

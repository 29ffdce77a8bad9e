#include "widgets/style_images.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QString>

namespace widgets {

namespace {

const QString kGroupBoxFrame = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");

// The bytes of a value as the pixmap cache's keys spell them: each byte in
// memory order, low digit first.
template <typename T> QString KeyHex(T value)
{
    static const char digits[] = "0123456789abcdef";
    QString out;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        out += QLatin1Char(digits[bytes[i] & 0xf]);
        out += QLatin1Char(digits[(bytes[i] & 0xf0) >> 4]);
    }
    return out;
}

} // namespace

void PrepareStyleImages()
{
    QFileInfo info(kGroupBoxFrame);
    if (!info.exists())
        return;
    QImageReader reader(kGroupBoxFrame, "png");
    reader.setAutoDetectImageFormat(false);   // the built-in reader, no plugin asked
    const QImage image = reader.read();
    if (image.isNull())
        return;
    const QPixmap pixmap = QPixmap::fromImage(image);
    // Where a pixmap loaded from this file is looked up first...
    const QString fileKey = QStringLiteral("qt_pixmap") + info.absoluteFilePath()
                            + KeyHex<unsigned int>(unsigned(info.lastModified().toSecsSinceEpoch()))
                            + KeyHex<quint64>(quint64(info.size())) + KeyHex<unsigned int>(0u);
    QPixmapCache::insert(fileKey, pixmap);
    // ...and where later styles keep the frame under a name of its own.
    QPixmapCache::insert(QStringLiteral("fusion_groupbox"), pixmap);
}

} // namespace widgets

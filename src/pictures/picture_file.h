#pragma once
// A picture file as the static picture command takes it: decoded at its own
// size onto white, within what the devices hold, and refused with a message
// when it cannot be read.

#include <QtGui/QImage>

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace pictures {

// What the devices hold of a static picture.
inline constexpr int kMaxPictureWidth = 896;      // 112 bytes a row
inline constexpr int kMaxPictureHeight = 560;
inline constexpr int kMaxPicturePixels = 265216;  // 33152 bitmap bytes

// The file dialog's title and filter: the designed formats and PNG.
inline const QString kPictureDialogTitle = QStringLiteral("打开图片");
inline const QString kPictureFilter =
    QStringLiteral("All files (*.bmp *.gif *.jpg *.ico *.jpeg *.png)");

inline const QString kTooWideText = QStringLiteral("图片的宽度不能大于896像素");
inline const QString kTooHighText = QStringLiteral("图片的高度不能大于560线");
inline const QString kTooManyPixelsText =
    QStringLiteral("这张图片太大了，图片的最大像素不能大于265216像素");
inline const QString kUnreadableText =
    QStringLiteral("无法读取这个图片文件，文件可能已损坏或不是图片");

// The message refusing a picture of this size (width, then height, then
// pixels), or nothing.
std::optional<QString> CheckPictureSize(QSize size);

// A picture file at its own size on white (transparent parts white), or the
// message refusing it (plain box, empty title). The size is checked from the
// file's header before anything is decoded, and the decoder's memory is
// bounded, so a file claiming a huge picture costs nothing. A file cut short
// is refused too, where the decoder would fill the missing part in silently.
struct LoadedPicture {
    QImage image;
    QString message;
};
LoadedPicture LoadPicture(const QString &path);

// The same against other limits: check gives the message refusing a size,
// or nothing. It must refuse whatever the decoder's memory bound cannot hold
// (pictures of a few hundred thousand pixels are fine).
using PictureSizeCheck = std::function<std::optional<QString>(QSize)>;
LoadedPicture LoadPicture(const QString &path, const PictureSizeCheck &check);

// A picture file's bytes already in hand (a command carries them), decoded
// the same way; name is what the operator chose it by.
struct PictureInHand {
    QString name;
    QByteArray bytes;
};
LoadedPicture LoadPicture(const PictureInHand &picture, const PictureSizeCheck &check);

} // namespace pictures

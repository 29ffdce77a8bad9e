// Picture files: whatever a file holds, the picture loader either refuses it
// with one of its messages or gives an opaque picture within the limits it
// was given, and a smaller limit never lets a larger picture through. The
// first input byte chooses the file's name ending.

#include "fuzz_support.h"

#include "pictures/picture_file.h"

#include <QDir>
#include <QGuiApplication>

namespace {

const QStringList kEndings = {QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpg"),
                              QStringLiteral("ico"), QStringLiteral("jpeg")};

void checkLoaded(const pictures::LoadedPicture &p, QSize limit)
{
    if (p.image.isNull()) {
        static const QStringList messages = {pictures::kTooWideText, pictures::kTooHighText,
                                             pictures::kTooManyPixelsText, pictures::kUnreadableText,
                                             QStringLiteral("小")};
        FUZZ_CHECK(messages.contains(p.message), p.message);
        return;
    }
    FUZZ_CHECK(p.message.isEmpty(), p.message);
    FUZZ_CHECK(!pictures::CheckPictureSize(p.image.size()));
    FUZZ_CHECK(p.image.width() <= limit.width() && p.image.height() <= limit.height());
    FUZZ_CHECK(!p.image.hasAlphaChannel());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString name = QStringLiteral("picture.") + kEndings.at(data[0] % kEndings.size());
    const QString path = QDir(fuzzing::Folder::Fresh()).filePath(name);
    fuzzing::Folder::Write(name, QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));

    checkLoaded(pictures::LoadPicture(path), QSize(pictures::kMaxPictureWidth, pictures::kMaxPictureHeight));
    // Under a limit of 16 by 16 dots.
    const QSize small(16, 16);
    checkLoaded(pictures::LoadPicture(path,
                                      [small](QSize s) -> std::optional<QString> {
                                          if (s.width() > small.width() || s.height() > small.height())
                                              return QStringLiteral("小");
                                          return std::nullopt;
                                      }),
                small);
    return 0;
}

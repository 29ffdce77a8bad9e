/*
 * Sends a picture to the devices as one static picture command. DownloadPicture takes a file or
 * bytes in hand through a fixed order of steps: display parameters, loading, widening, a second
 * size check, destination, frame, send. A refusal on the way shows its message and returns with
 * sent still false. Widening comes before the frame because PackRows returns nothing for a width
 * that is not a multiple of 16. The sending prompt goes up before loading, so the later ways out
 * have to take it down.
 */
#include "pictures/picture_download.h"

#include "operation/port_faults.h"
#include "operation/prompts.h"
#include "pictures/glyph_bitmap.h"
#include "platform/dialogs.h"

namespace pictures {

namespace {

void showPlain(operation::OperationContext &ctx, const QString &text)
{
    ctx.dialogs.message(QString(), text, platform::MessageIcon::None);
}

} // namespace

QImage WidenToMultipleOf16(const QImage &picture)
{
    const int width = picture.width();
    if (width % 16 == 0)
        return picture;
    const int widened = (width / 16 + 1) * 16;
    // As RGB32 each scan line is an array of QRgb, which the casts below rely on.
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    QImage out(widened, picture.height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        QRgb *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        // x stays below widened, so the index stays below width: 20 columns become 32, and the
        // last, x = 31, reads column 31 * 20 / 32 = 19.
        for (int x = 0; x < widened; ++x)
            to[x] = from[qint64(x) * width / widened];
    }
    return out;
}

StaticPictureFrame BuildStaticPictureFrame(const devlink::Destination &destination,
                                           const QImage &picture,
                                           const DisplayParameters &parameters)
{
    return {devlink::StaticPictureHeader(destination, picture.width(), quint16(picture.height()),
                                         parameters.placement, parameters.displaySeconds),
            PackRows(picture, DarknessThreshold(parameters.greyAdjust))};
}

bool SendStaticPicture(operation::OperationContext &ctx, const StaticPictureFrame &frame)
{
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open()) {
        ctx.prompts.HidePrompt();
        return false;
    }
    session.pause(10);
    // The drain waits for the output to leave, so the completion prompt does not show while bytes
    // are still queued. The session shows its own fault; only the sending prompt is left to hide
    // here.
    if (!session.write({{frame.header, 10}, {frame.bitmap}}) || !session.drain()) {
        ctx.prompts.HidePrompt();
        return false;
    }
    ctx.prompts.FlashPrompt(operation::kDoneText, 2000);
    return session.close();
}

PictureDownloadResult DownloadPicture(operation::OperationContext &ctx,
                                      const PictureDownloadRequest &request)
{
    PictureDownloadResult result;
    DisplayParameterTexts texts = request.parameters;
    if (texts.greyAdjust.isEmpty())
        texts.greyAdjust = QStringLiteral("0");
    result.greyAdjustText = texts.greyAdjust;

    // Settled before the file is chosen: the operator mends the box first.
    const DisplayParametersResult parameters = ReadDisplayParameters(texts);
    if (!parameters.parameters) {
        ctx.dialogs.message(devlink::kErrorTitle, parameters.message, platform::MessageIcon::Error);
        return result;
    }

    const QString path =
        request.picture ? request.picture->name : ctx.dialogs.chooseOpenFile(kPictureDialogTitle, kPictureFilter);
    // An empty path means a cancelled dialog only when no picture is in hand; bytes in hand may
    // come without a name.
    if (path.isEmpty() && !request.picture)
        return result;

    ctx.prompts.ShowPrompt(operation::kSendingText);
    const LoadedPicture loaded =
        request.picture ? LoadPicture(*request.picture, CheckPictureSize) : LoadPicture(path);
    if (!loaded.message.isEmpty()) {
        ctx.prompts.HidePrompt();
        showPlain(ctx, loaded.message);
        return result;
    }
    const QImage picture = WidenToMultipleOf16(loaded.image);
    // Widening can carry a picture just under the pixel limit over it
    // (881 x 301 becomes 896 x 301), beyond the devices' buffer.
    if (const auto refusal = CheckPictureSize(picture.size())) {
        ctx.prompts.HidePrompt();
        showPlain(ctx, *refusal);
        return result;
    }

    const devlink::DestinationResult resolved = devlink::ResolveDestination(request.destination);
    if (!resolved.destination) {
        ctx.prompts.HidePrompt();
        ctx.dialogs.message(resolved.title, resolved.message, platform::MessageIcon::Error);
        return result;
    }
    const StaticPictureFrame frame =
        BuildStaticPictureFrame(*resolved.destination, picture, *parameters.parameters);
    // Filled in before the send, so size and bitmap are there even when a port fault leaves sent
    // false.
    result.size = picture.size();
    result.bitmap = frame.bitmap;
    result.sent = SendStaticPicture(ctx, frame);
    return result;
}

} // namespace pictures

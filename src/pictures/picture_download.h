#pragma once
// "图片下载": a picture file, checked against what the devices hold, widened
// to a multiple of 16 columns, packed in row order and sent with the panel's
// display parameters in one static picture command (0x88).

#include "link/command_frame.h"
#include "link/destination.h"
#include "operation/operation_context.h"
#include "pictures/picture_file.h"
#include "pictures/static_display.h"

#include <QtGui/QImage>

#include <QByteArray>
#include <QString>
#include <optional>

namespace pictures {

// Stretched to the next multiple of 16 columns, column x taking the
// picture's column x * W / W'; a width already a multiple of 16 is unchanged.
QImage WidenToMultipleOf16(const QImage &picture);

// Header and bitmap of a static picture whose width is a multiple of 16: the
// header with the queue as one write, the row-order bitmap as the second.
struct StaticPictureFrame {
    QByteArray header;
    QByteArray bitmap;
};
StaticPictureFrame BuildStaticPictureFrame(const devlink::Destination &destination,
                                           const QImage &picture,
                                           const DisplayParameters &parameters);

// Sends the frame: open, 10 ms, header, 10 ms, bitmap, then the completion
// prompt, and closes the port. False when a port fault stopped it (shown).
bool SendStaticPicture(operation::OperationContext &ctx, const StaticPictureFrame &frame);

struct PictureDownloadRequest {
    DisplayParameterTexts parameters;
    devlink::DestinationChoice destination;
    // The picture in hand (captionctl); none: the operator chooses a file.
    std::optional<PictureInHand> picture;
};

struct PictureDownloadResult {
    QString greyAdjustText;   // the box afterwards: "0" when it was empty
    bool sent = false;
    // The picture as it went out (once the frame was built): its widened
    // size and the row-order bitmap.
    QSize size;
    QByteArray bitmap;
};

// The click of "图片下载". The panel hides its secondary window when a
// picture is refused or sent, and keeps the main window from input while the
// completion prompt shows.
PictureDownloadResult DownloadPicture(operation::OperationContext &ctx,
                                      const PictureDownloadRequest &request);

} // namespace pictures

#pragma once
// Sending the caption of the caption panel: the checks before anything goes
// out, the choice of command by send mode and button, scrolling text (0x22),
// the stored power-on scrolling text (0x80) and static text (0x23).

#include "captions/caption_memory.h"
#include "captions/static_options.h"
#include "link/command_frame.h"
#include "link/port_session.h"
#include "operation/operation_context.h"

#include <QString>
#include <optional>

namespace captions {

// 0x22: header, 20 ms, size block, 20 ms, the codes (EncodeDeviceText);
// once they have left the port, the completion prompt, and the port is
// closed. False when a port fault
// stopped it.
bool GDFS_ZK(operation::OperationContext &ctx, const devlink::Destination &destination,
             const QByteArray &codes, quint8 sendKind, quint8 fontCode);

// The 0x80 frame on an open session: header, queue (when there is one),
// payload. With drainEachBlock the output is drained after every part. False
// when a port fault stopped it (shown, port closed).
bool WriteBootScroll(devlink::PortSession &session, const devlink::Destination &destination,
                     quint8 fontCode, const QByteArray &codes, bool drainEachBlock);
// Boot scrolling text longer than this many code bytes is refused.
inline constexpr int kBootScrollByteLimit = 4000;

// 0x80 from the caption panel: resolves the destination itself. Gives the
// destination when the caption went out, nothing otherwise; *portFault tells
// a port fault apart from a caption that was refused.
std::optional<devlink::Destination> SendBootScrollText(operation::OperationContext &ctx,
                                                       const QByteArray &codes, quint8 fontCode,
                                                       const devlink::DestinationChoice &choice,
                                                       bool *portFault = nullptr);

// 0x23 with its options and the codes of the laid-out text
// (EncodeStaticText), then the completion prompt; closes the port. False when
// a port fault stopped it.
bool SendStaticText(operation::OperationContext &ctx, const devlink::Destination &destination,
                    const QByteArray &codes, const devlink::StaticTextOptions &options);

// What the operator has on the caption panel when pressing a send button.
struct CaptionSendRequest {
    int mode = ScrollLarge;
    int button = 0;                 // 0 "刷新发送" (or "保存为开机"), 1 "追加发送"
    QString text;                   // the editor's text, lines ending CR LF
    bool boot = false;              // "并保存为开机信息"
    QString autoCloseText;          // the seconds box
    StaticOptionValues options;     // used in the static modes
    bool portListClosed = false;
    devlink::DestinationChoice destination;
};

struct CaptionSendResult {
    QString autoCloseText;              // the seconds box afterwards ("0" for an empty box)
    bool sent = false;                  // the caption went out
    std::optional<int> countdownSeconds;  // start the seconds box countdown
};

// The click of a send button. The mode's memory takes the text once the send
// was tried (see the notes in the source for the cases that stop earlier).
CaptionSendResult SendCaption(operation::OperationContext &ctx, const CaptionSendRequest &request,
                              CaptionMemory &memory);

inline const QString kPortClosedText = QStringLiteral("串口关闭，先选择串口");
inline const QString kEmptyCaptionText = QStringLiteral("输入信息不能为空");
inline const QString kBootScrollEmptyText = QStringLiteral("还没有添加滚动信息");
inline const QString kBootScrollTooLongText = QStringLiteral("输入的信息太长了");
// The limit goes between the two halves.
inline const QString kScrollTooLongText = QStringLiteral("超出范围，最多能发送");
inline const QString kScrollTooLongUnit = QStringLiteral("个字符");
inline const QString kAutoCloseNegativeText = QStringLiteral("定时时间不能为负数");
inline const QString kVerticalPositionEmptyText = QStringLiteral("垂直位置的参数不能为空");
inline const QString kVerticalPositionNegativeText = QStringLiteral("垂直位置不能为负数");

} // namespace captions

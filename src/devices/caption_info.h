#pragma once
// Reading back what a device holds: "⒎ 指定地址当前字幕信息" (the scrolling
// caption and every display parameter, command 0x84) and "⒊ 指定地址静止字幕"
// (`Get_JzZm`, the static caption, command 0x90 55 09), with the decoding of
// their replies into the operator's text.

#include "operation/operation_context.h"

#include <QByteArray>
#include <QString>

namespace devices {

// What the text view of the secondary window is to show (sizes in twips).
struct TextWindowRequest {
    QString title;
    QString text;
    int boxHeight = 0;
    int boxWidth = 0;
    int windowWidth = 0;
    int windowHeight = 0;
};

// --- Caption information ----------------------------------------------------

inline constexpr int kCaptionInfoHeaderBytes = 3;
inline constexpr int kCaptionInfoParameterBytes = 39;
inline constexpr int kCaptionInfoReplyLimitMs = 500;

// " 灰透明背景A" ... " 无背景全透明" for 0 to 6, the empty text otherwise.
QString BackgroundName(int index);

// The whole text from the 3 header bytes and the L + 39 body bytes.
// addressText is the address box's text as the operator typed it.
QString CaptionInfoText(const QString &addressText, const QByteArray &header,
                        const QByteArray &body);

struct CaptionInfoResult {
    bool shown = false;          // window holds the text to show
    bool hideWindow = false;     // no reply: the secondary window goes away
    TextWindowRequest window;
};

// a = the address box's value. The broadcast address is refused with a
// message; a silent device gives the message ending in 1 (no header) or 2
// (no body). The reply's two parts are read as one: a device that sends the
// body right behind the header is read like one that pauses between them.
CaptionInfoResult ReadCaptionInfo(operation::OperationContext &ctx, const QString &addressText);

// --- Static glyph -------------------------------------------------------------

inline constexpr int kGlyphReplyLimitMs = 3000;

// The text after the prefix for the 4 header bytes and, for characters, the
// bytes that followed them.
QString StaticGlyphText(const QByteArray &header, const QByteArray &codes);
// FF gives CR LF; any other byte and the next form one character code.
QString StaticCodesText(const QByteArray &codes);

// The static caption of the device at address (255 asks every device).
// Ends with the port closed. Empty only after a port fault that has been
// shown already.
QString Get_JzZm(operation::OperationContext &ctx, quint8 address);

// The text view for Get_JzZm's result.
TextWindowRequest StaticGlyphWindow(const QString &result);

// Operator texts.
inline const QString kCaptionInfoTitle = QStringLiteral("字幕信息");
inline const QString kStaticGlyphTitle = QStringLiteral("获得指定地址的静止字幕信息");
inline const QString kReadingText = QStringLiteral("正在读取...");
inline const QString kNotForBroadcastText =
    QStringLiteral("这个操作不能为广播地址，只能指定特定设备，请修改指定地址码！");
inline const QString kNoAddressText = QStringLiteral("还没有填写指定地址码，请先在地址框中填写设备地址码！");
inline const QString kNoHeaderText = QStringLiteral(
    "指定的设备不存在或没连接，请检查指定地址码是否有误或通信异常，请重试！1");
inline const QString kNoBodyText = QStringLiteral(
    "指定的设备不存在或没连接，请检查指定地址码是否有误或通信通信异常，请重试！2");
inline const QString kGlyphCommErrorText = QStringLiteral("通信错误！");
inline const QString kNoStaticCaptionText = QStringLiteral("无静止字幕！");

} // namespace devices

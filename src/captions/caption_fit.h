#pragma once
// Whether a caption fits the devices: the length limit of scrolling text and
// the line layout of static text in the built-in fonts.

#include <QByteArray>
#include <QString>

namespace captions {

// Scrolling text is counted in units of two code bytes (one double-byte character).
inline constexpr int kScrollUnitLimit = 2000;
// codes: the caption as EncodeDeviceText gives it.
bool ScrollTextFits(const QByteArray &codes);

// The built-in fonts: 48 x 48 dots (large) or 32 x 32 (small); both lines are 768 dots wide.
struct BuiltInFont {
    int charactersPerLine;
    int scanLines;      // glyph height
    int glyphBytes;
    int rowBytes;       // bytes of one dot row of a glyph
};
BuiltInFont BuiltInFontFor(quint8 fontCode);

inline constexpr int kStaticScanLineLimit = 480;
inline constexpr int kStaticBufferBytes = 24960;   // the devices' static text buffer

struct StaticLayout {
    QString text;       // the lines, CR LF between them; empty when refused
    QString warning;    // shown, but the send goes on
    QString refusal;    // shown, and nothing is sent
    int lines = 0;
    int scanLines = 0;
    int dotBytes = 0;
};
// Breaks the caption into lines of at most 16 (large) or 24 (small)
// characters, collapses blank lines, and checks the scan lines and the dot
// data against the devices' limits. lineSpacing is in blank scan lines.
StaticLayout LayoutStaticText(const QString &text, quint8 fontCode, int lineSpacing);

inline const QString kScanLinesWarningText =
    QStringLiteral("输入的字符加上行距结果扫描线大于480，请调整输入字符行数或行距");
inline const QString kBufferFullText =
    QStringLiteral("输入的字符加上行距所占的点阵数据超出设备缓存容量，请调整输入字符或行距");

} // namespace captions

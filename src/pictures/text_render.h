#pragma once
// Text drawn into dot matrices: the static logo text and the scroll
// picture-text messages. Everything is drawn off-screen in black on white;
// the callers check the size, pack and send.

#include <QtGui/QFont>
#include <QtGui/QImage>

#include <QString>
#include <QStringList>

namespace pictures {

struct LogoTextStyle {
    QString fontName;
    int dotSize = 32;        // character height of the result, pixels
    bool bold = false;
    int lineSpacing = 0;     // 0 to 16 pixels
    int shiftSteps = 0;      // -60 to 60, 2 pixels each, negative upwards
    int extraHeight = 0;     // 0 to 60 pixels
};

struct MessageStyle {
    QString fontName;
    int cellSize = 48;       // 48 or 32
    int zoom = 0;            // -20 to 20 pixels added to the font height
    int verticalOffset = 0;  // -20 to 20 pixels, negative upwards
    bool bold = false;
};

// The text's lines: split at CR LF (or a lone CR or LF); a text ending with a
// line break has a final empty line, an empty text is one empty line.
QStringList TextLines(const QString &text);

// The names of the installed fonts, for the font lists.
QStringList InstalledFonts();

// The installed font of that name with its em height in pixels, whatever
// the screen's resolution. A height below 1 gives a font that draws nothing
// (see the renderers).
QFont RenderFont(const QString &name, int pixelHeight, bool bold);

// The font a logo is drawn in: em height 2 x dot size (drawn at double
// resolution).
QFont LogoFont(const LogoTextStyle &style);
// The font a message is drawn in: em height zoom + cell size / lines.
QFont MessageFont(const QStringList &lines, const MessageStyle &style);

// The logo: W x ((d + s) x L + e - s) with W a multiple of 16, drawn at
// double resolution and halved. A null image when the style is unusable
// (dot size below 1) or the canvas is beyond what can be allocated.
QImage RenderLogoText(const QStringList &lines, const LogoTextStyle &style);

// The message, trailing line breaks already removed: W x cellSize with W a
// multiple of the cell size, at least one cell. Each line starts one em
// height below the one before. A null image when the cell
// size is not 48 or 32 or the canvas cannot be allocated.
QImage RenderMessageText(const QString &text, const MessageStyle &style);

} // namespace pictures

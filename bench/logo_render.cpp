// How long a logo of the largest size takes to draw and pack, against the
// time its bitmap needs on a 115200 baud line.

#include "pictures/glyph_bitmap.h"
#include "pictures/text_render.h"

#include "ratio_line.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Ten lines of sixteen characters at 56 dots: 896 x 560.
    const QStringList lines(10, QStringLiteral("欢迎收看本台节目今日新闻播报完毕"));
    pictures::LogoTextStyle style;
    style.fontName = QStringLiteral("AR PL UMing CN");
    style.dotSize = 56;
    const int rounds = 10;
    QElapsedTimer timer;
    timer.start();
    QImage image;
    QByteArray bits;
    for (int i = 0; i < rounds; ++i) {
        image = pictures::RenderLogoText(lines, style);
        bits = pictures::PackRows(image, pictures::DarknessThreshold(50));
    }
    const double ms = timer.nsecsElapsed() / 1e6 / rounds;
    const double wireMs = bits.size() * 10.0 / 115200.0 * 1000.0;
    std::printf("logo %d x %d: drawn and packed in %.1f ms (%lld bytes)\n", image.width(),
                image.height(), ms, static_cast<long long>(bits.size()));
    std::printf("a 115200 baud line needs %.0f ms for the bitmap: ratio %.0f x\n", wireMs,
                wireMs / ms);
    bench::PrintRatio("logo_render", wireMs / ms,
                      "115200 baud wire time of the 896 x 560 logo bitmap / its drawing and packing");
    return image.height() == 560 ? 0 : 1;
}

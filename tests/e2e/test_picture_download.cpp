// "图片下载" through the program's own operation to the virtual device on a
// pseudo-terminal: what the device holds is what the program packed, and the
// device's picture shows exactly the picture's dark pixels.

#include "support/fakes.h"
#include "support/sim_process.h"

#include "link/device_link.h"
#include "link/hex_text.h"
#include "operation/operation_context.h"
#include "pictures/glyph_bitmap.h"
#include "pictures/picture_download.h"
#include "platform/clock.h"
#include "settings/settings_store.h"
#include "sim/device_engine.h"
#include "sim/widgets/screen_renderer.h"

#include <QDir>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace testing;

class PictureDownloadEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void pictureArrivesDotForDot();
};

void PictureDownloadEndToEndTest::pictureArrivesDotForDot()
{
    SimProcess sim({"-a", "7"});
    QVERIFY(sim.ok());

    // 100 x 20: a frame, a diagonal, a grey that the grey adjust decides, and
    // a blue that counts as light. 100 columns go out widened to 112.
    QTemporaryDir dir;
    QImage picture(100, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.setPen(Qt::black);
        p.drawRect(0, 0, 99, 19);
        p.drawLine(3, 3, 60, 16);
        p.fillRect(70, 4, 10, 10, QColor(200, 200, 200));   // dark: blue below 214
        p.fillRect(84, 4, 10, 10, QColor(0, 0, 255));       // light: blue above 214
    }
    const QString path = dir.filePath("logo.png");
    QVERIFY(picture.save(path));

    devlink::SystemPortFactory factory;
    platform::SystemClock clock;
    const QString pty = sim.pty();
    devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
    link.setPortNumber(1);
    ScriptedDialogs dialogs;
    dialogs.files << path;
    RecordingPrompts prompts(clock);
    settings::SettingsStore store(dir.filePath("savefiles"));
    operation::OperationContext ctx{link, clock, dialogs, store, prompts};

    pictures::PictureDownloadRequest request;
    request.destination.option = devlink::DestinationOption::OneAddress;
    request.destination.addressText = QStringLiteral("7");
    const pictures::PictureDownloadResult result = pictures::DownloadPicture(ctx, request);
    QVERIFY(result.sent);
    QVERIFY(dialogs.messages.isEmpty());

    const QList<QJsonObject> lines = sim.finish();
    const QJsonObject still = SimFinalState(lines).value("static").toObject();
    QCOMPARE(still.value("kind").toString(), QStringLiteral("picture"));
    QCOMPARE(still.value("width").toInt(), 112);
    QCOMPARE(still.value("height").toInt(), 20);
    QCOMPARE(still.value("hoffset").toInt(), 8);
    QCOMPARE(still.value("vpos").toInt(), 150);

    // The bytes the device holds are the program's packing of the widened picture.
    const QImage widened = pictures::WidenToMultipleOf16(picture);
    const qint64 threshold = pictures::DarknessThreshold(50);
    const QByteArray sent = pictures::PackRows(widened, threshold);
    QCOMPARE(devlink::fromHexText(still.value("bitmap").toString()), sent);

    // And the device shows a dot exactly where the picture is dark.
    sim::StaticCaption held;
    held.kind = sim::StaticCaption::Picture;
    held.widthBytes = 112 / 8;
    held.height = 20;
    held.bitmap = sent;
    const QImage dots = sim::pictureDotImage(held);
    QCOMPARE(dots.size(), QSize(112, 20));
    int shown = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 112; ++x) {
            const bool dark = pictures::IsDark(widened.pixel(x, y), threshold);
            const bool lit = qAlpha(dots.pixel(x, y)) != 0 && qRed(dots.pixel(x, y)) == 255;
            QVERIFY2(dark == lit, qPrintable(QStringLiteral("dot %1,%2").arg(x).arg(y)));
            shown += lit ? 1 : 0;
        }
    }
    QVERIFY(shown > 200);   // the frame, the line and the grey square
    QVERIFY(!pictures::IsDark(widened.pixel(100, 8), threshold));   // the blue square
}

QTEST_MAIN(PictureDownloadEndToEndTest)
#include "test_picture_download.moc"

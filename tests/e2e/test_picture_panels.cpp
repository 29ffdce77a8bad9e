// The picture panels against the virtual device on a pseudo-terminal: a logo
// through "字符下载", a picture and a message through the message messages. The
// dots the device holds are, one for one, the dots the panels' previews show.

#include "support/fakes.h"
#include "support/sim_process.h"

#include "link/device_link.h"
#include "link/hex_text.h"
#include "operation/operation_context.h"
#include "pictures/widgets/dot_preview.h"
#include "pictures/widgets/picture_text_panel.h"
#include "pictures/widgets/static_logo_panel.h"
#include "platform/clock.h"
#include "settings/settings_store.h"
#include "sim/device_engine.h"
#include "sim/widgets/screen_renderer.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace testing;

namespace {
const QString kSong = QStringLiteral("AR PL UMing CN");

// Lit dots of the device's image against the preview's set bits.
QString compareDots(const QImage &device, const QImage &preview)
{
    if (device.size() != preview.size())
        return QStringLiteral("size %1x%2 against %3x%4")
            .arg(device.width()).arg(device.height()).arg(preview.width()).arg(preview.height());
    int lit = 0;
    for (int y = 0; y < device.height(); ++y) {
        for (int x = 0; x < device.width(); ++x) {
            const QRgb d = device.pixel(x, y);
            // Lit means not transparent and with full red, so a transparent pixel counts as dark
            // whatever colour it stores.
            const bool deviceLit = qAlpha(d) != 0 && qRed(d) == 255;
            // pixelIndex needs an image with a colour table, so the preview has to stay an indexed
            // image in which 1 is a set dot.
            if (deviceLit != (preview.pixelIndex(x, y) == 1))
                return QStringLiteral("dot %1,%2").arg(x).arg(y);
            lit += deviceLit ? 1 : 0;
        }
    }
    // Two blank images of the same size would agree everywhere, so a match without a single lit
    // dot is reported as a failure.
    return lit > 0 ? QString() : QStringLiteral("no dot lit");
}
} // namespace

class PicturePanelsEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void devicesShowWhatThePreviewsShow();
};

// The expected dots come from the panels' own previews and not from stored images, so the test
// does not depend on how the font draws a character. Each preview is copied before its panel moves
// on, and the devices' state is read once, after all three sends.
void PicturePanelsEndToEndTest::devicesShowWhatThePreviewsShow()
{
    SimProcess sim({"-a", "7"});
    QVERIFY(sim.ok());
    devlink::SystemPortFactory factory;
    platform::SystemClock clock;
    const QString pty = sim.pty();
    devlink::DeviceLink link(factory, clock, [pty](int) { return pty; });
    link.setPortNumber(1);
    ScriptedDialogs dialogs;
    RecordingPrompts prompts(clock);
    QTemporaryDir dir;
    settings::SettingsStore store(dir.filePath("savefiles"));
    operation::OperationContext ctx{link, clock, dialogs, store, prompts};
    widgets::PanelHost host;
    // The panels get their destination through this callback, which gives address 7, the simulated
    // device, each time.
    host.destination = [] {
        devlink::DestinationChoice choice;
        choice.option = devlink::DestinationOption::OneAddress;
        choice.addressText = QStringLiteral("7");
        return choice;
    };

    // The logo.
    QPlainTextEdit renderSource;
    pictures::StaticLogoPanel logo(ctx, host, &renderSource);
    logo.setFontItems({kSong});
    logo.findChild<QPlainTextEdit *>("RichTextBox4")->setPlainText(QStringLiteral("新闻频道\nNEWS 24"));
    // Brings the preview up to date with the text just set, before its dots are copied.
    logo.updatePreviewNow();
    const QImage logoDots = logo.preview().dots();
    QVERIFY(!logoDots.isNull());
    QTest::mouseClick(logo.findChild<QPushButton *>("Command31"), Qt::LeftButton);
    QVERIFY(dialogs.messages.isEmpty());

    // A picture into small slot 1, a message into large slot 2.
    QImage picture(70, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.setPen(Qt::black);
        p.drawEllipse(2, 2, 60, 25);
        p.fillRect(40, 10, 8, 8, QColor(100, 100, 100));
    }
    const QString path = dir.filePath("mark.png");
    QVERIFY(picture.save(path));
    // Queued for the file choice that the click on Command24 leads to.
    dialogs.files << path;
    pictures::PictureTextPanel messages(ctx, host);
    messages.setFontItems({kSong});
    messages.findChild<QComboBox *>("Combo10_0")->setCurrentIndex(1);
    QTest::mouseClick(messages.findChild<QPushButton *>("Command24"), Qt::LeftButton);
    // Kept now, because the same panel shows the message next and its preview will no longer hold
    // the picture.
    const QImage pictureDots = messages.preview().dots();
    // 70 x 30 becomes 96 x 32, in both directions the next multiple of 32.
    QCOMPARE(pictureDots.size(), QSize(96, 32));

    // These two choices move from small slot 1 to large slot 2, so the message does not replace
    // the picture.
    messages.findChild<QComboBox *>("Combo10_0")->setCurrentIndex(0);
    messages.findChild<QComboBox *>("Combo10_3")->setCurrentIndex(1);
    messages.findChild<QPlainTextEdit *>("Text7")->setPlainText(QStringLiteral("图文短信 SMS"));
    messages.updatePreviewNow();
    const QImage messageDots = messages.preview().dots();
    QVERIFY(!messageDots.isNull());
    QTest::mouseClick(messages.findChild<QPushButton *>("Command2"), Qt::LeftButton);
    // One message for each of the two slots. The logo was sent without any, as checked after its
    // click.
    QCOMPARE(dialogs.texts(), (QStringList{"操作完成！", "操作完成！"}));

    // Read after the last send, so the check of the logo also shows that filling the slots left
    // the static caption alone.
    const QJsonObject state = SimFinalState(sim.finish());
    const QJsonObject still = state.value("static").toObject();
    QCOMPARE(still.value("kind").toString(), QStringLiteral("picture"));
    sim::StaticCaption held;
    held.kind = sim::StaticCaption::Picture;
    // The state gives the width in dots, while the renderer wants bytes of eight dots, so a width
    // of 96 would be 12.
    held.widthBytes = still.value("width").toInt() / 8;
    held.height = still.value("height").toInt();
    held.bitmap = devlink::fromHexText(still.value("bitmap").toString());
    QString mismatch = compareDots(sim::pictureDotImage(held), logoDots);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    const QJsonArray held_slots = state.value("pictureSlots").toArray();
    QCOMPARE(held_slots.size(), 2);
    // The entries are told apart by their size and not by their position, so the order of the list
    // does not matter. Size 1 has to be the picture in slot 1, and the other the message in slot
    // 2.
    for (const QJsonValue &v : held_slots) {
        const QJsonObject o = v.toObject();
        sim::PictureSlot slot;
        slot.cells = devlink::fromHexText(o.value("bitmap").toString());
        slot.count = o.value("cells").toInt();
        slot.fromPicture = o.value("picture").toBool();
        const int size = o.value("size").toInt();
        QCOMPARE(slot.fromPicture, size == 1);
        QCOMPARE(o.value("slot").toInt(), size == 1 ? 1 : 2);
        mismatch = compareDots(sim::slotDotImage(slot, size), size == 1 ? pictureDots : messageDots);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
}

QTEST_MAIN(PicturePanelsEndToEndTest)
#include "test_picture_panels.moc"

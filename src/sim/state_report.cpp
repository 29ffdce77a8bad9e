/*
 * Turns a DeviceState into a JSON object or into lines of text, without changing it. Both forms
 * take the current time from the caller, because whether a caption is shown and how long it stays
 * open depend on it; that time must come from the same clock as the state's closeAtMs values.
 * Slots count from 0 in the state and from 1 in both reports. slotSummary words one slot for the
 * text form and is also used for the preview's slot list.
 */
#include "sim/state_report.h"

#include "link/hex_text.h"
#include "sim/frame_decoder.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace sim {

namespace {

// Used for both the current and the stored scroll settings, so the two objects have the same keys
// and can be compared directly.
QJsonObject scrollJson(const ScrollParams &p)
{
    return QJsonObject{{"repetitions", p.repetitions}, {"vpos", p.vpos},
                       {"brightness", p.brightness}, {"background", p.background},
                       {"barUpper", p.barUpper}, {"barLower", p.barLower},
                       {"speed", p.speed}, {"hoffset", p.hoffset}, {"pause", p.pauseSeconds}};
}

// Serves the current and the power-on caption. It leaves out "shown", which depends on the time;
// stateJson adds that for the current one only.
QJsonObject staticJson(const StaticCaption &c)
{
    // Indexed by the kind itself, so the order must match the enum's values, and a new kind needs
    // an entry here.
    static const char *const kinds[] = {"none", "text", "picture"};
    QJsonObject o{{"kind", QLatin1String(kinds[c.kind])}};
    // Without a caption the object holds "kind" alone, so a reader must check that before looking
    // for the other keys.
    if (c.kind == StaticCaption::None)
        return o;
    o["hoffset"] = c.hoffset;
    o["vpos"] = c.vpos;
    o["colour"] = c.colour;
    o["seconds"] = c.seconds;
    o["width"] = c.widthDots();
    o["height"] = c.heightDots();
    if (c.kind == StaticCaption::Text) {
        o["size"] = c.size;
        o["spacing"] = c.spacing;
        // The flag is true for static text and false for scrolling and power-on text. With true
        // the result can contain line breaks, which stateText turns into " / ".
        o["text"] = decodeDeviceText(c.codes, true);
    } else {
        o["bitmapBytes"] = int(c.bitmap.size());
        o["bitmap"] = devlink::toHexText(c.bitmap);   // row order, as sent
    }
    return o;
}

} // namespace

QJsonObject stateJson(const DeviceState &s, qint64 nowMs)
{
    QJsonObject o;
    o["address"] = s.address;
    o["channel"] = s.channel;
    o["baud"] = baudForCode(s.baudCode);
    o["captionsOn"] = s.captionsOn;
    o["displaySet"] = s.displaySet;
    o["bootDisplaySet"] = s.bootDisplaySet;
    o["pauseEnabled"] = s.pauseEnabled;
    o["scroll"] = scrollJson(s.scroll);
    o["storedScroll"] = scrollJson(s.storedScroll);
    QJsonObject caption{{"size", s.caption.size}, {"shown", s.scrollShown(nowMs)}};
    // A slot of 0 or more means the caption comes from a picture-text slot, and a negative one
    // that it has its own codes. So the object has either "slot" or "text", not both.
    if (s.caption.slot >= 0)
        caption["slot"] = s.caption.slot + 1;
    else
        caption["text"] = decodeDeviceText(s.caption.codes, false);
    o["caption"] = caption;
    QJsonObject still = staticJson(s.still);
    still["shown"] = s.staticShown(nowMs);
    o["static"] = still;
    o["boot"] = QJsonObject{{"text", decodeDeviceText(s.bootCodes, false)}, {"size", s.bootSize},
                            {"static", staticJson(s.bootStill)}};
    QJsonArray slotList;
    // Empty slots are left out, so a position in the array says nothing about the slot; "size" and
    // "slot" identify it. The bounds are fixed at 2 sizes of 30 slots, and the arrays must be at
    // least that large.
    for (int size = 0; size < 2; ++size)
        for (int i = 0; i < 30; ++i)
            if (!s.pictureSlots[size][i].isEmpty())
                slotList.append(QJsonObject{{"size", size}, {"slot", i + 1},
                                         {"cells", s.pictureSlots[size][i].count},
                                         {"picture", s.pictureSlots[size][i].fromPicture},
                                         // cell order, as sent
                                         {"bitmap", devlink::toHexText(s.pictureSlots[size][i].cells)}});
    o["pictureSlots"] = slotList;
    o["video"] = s.video;
    o["outline"] = s.outline;
    o["fontErased"] = s.fontErased;
    o["fontBlocks"] = s.fontBlocksStored;
    // What the library holds, in short: a test compares it with the file's.
    o["fontLibrarySha1"] = QString::fromLatin1(
        QCryptographicHash::hash(s.fontLibrary, QCryptographicHash::Sha1).toHex());
    o["restarts"] = s.restarts;
    o["framesHeard"] = qint64(s.framesHeard);
    o["malformed"] = qint64(s.malformed);
    return o;
}

// Builds the lines in a fixed order and joins them without a final line break. The preview window
// compares the result with what it shows, so the same state and time must give the same text.
QString stateText(const DeviceState &s, qint64 nowMs)
{
    static const char *const sets[] = {"all off", "scrolling only", "static only", "all on"};
    static const char *const video[] = {"external video", "black", "blue", "red", "magenta",
                                        "green", "cyan", "yellow", "white"};
    QStringList l;
    l << QStringLiteral("Address %1 (channel %2), %3 baud, version %4")
             .arg(s.address).arg(s.channel).arg(baudForCode(s.baudCode)).arg(s.version);
    // Masking with 3 keeps the index inside the four names: a value of 5 reads as 1, "scrolling
    // only".
    l << QStringLiteral("Captions %1, display %2 (power-on: %3), pause %4")
             .arg(s.captionsOn ? "on" : "off", sets[s.displaySet & 3], sets[s.bootDisplaySet & 3],
                  s.pauseEnabled ? "on" : "cancelled");
    // Values outside the table take the nearest end: -1 reads as "external video" and 12 as
    // "white".
    l << QStringLiteral("Video: %1%2").arg(video[qBound(0, s.video, 8)], s.outline ? ", outlined" : "");
    const ScrollParams &p = s.scroll;
    l << QStringLiteral("Scroll: repetitions code %1, line %2, brightness %3, bar %4 (+%5/+%6), speed %7, "
                        "offset %8, pause %9 s")
             .arg(p.repetitions).arg(p.vpos).arg(p.brightness).arg(p.background).arg(p.barUpper)
             .arg(p.barLower).arg(p.speed).arg(p.hoffset).arg(p.pauseSeconds);
    // In the text branch the caption goes in through one arg() call with several arguments. Such a
    // call does not search inserted text again, so a caption containing "%3" appears as it is.
    if (s.caption.slot >= 0)
        l << QStringLiteral("Scrolling: picture-text slot %1 (%2)%3")
                 .arg(s.caption.slot + 1).arg(s.caption.size ? "small" : "large")
                 .arg(s.scrollShown(nowMs) ? "" : ", hidden");
    else
        l << QStringLiteral("Scrolling (%1): %2%3")
                 .arg(s.caption.size ? "small" : "large", decodeDeviceText(s.caption.codes, false),
                      s.scrollShown(nowMs) ? QString() : QStringLiteral("  [hidden]"));
    // A negative closeAtMs means no closing time. The rest is rounded up to whole seconds: 1500 ms
    // gives (1500 + 999) / 1000 = 2, and 1 ms gives 1. A time already past is held at 0.
    if (s.caption.closeAtMs >= 0)
        l << QStringLiteral("  closes in %1 s").arg(qMax<qint64>(0, (s.caption.closeAtMs - nowMs + 999) / 1000));
    switch (s.still.kind) {
    case StaticCaption::None:
        l << QStringLiteral("Static: none");
        break;
    // The static text may contain percent signs too, so it is inserted in the last call together
    // with the hidden mark.
    case StaticCaption::Text:
        l << QStringLiteral("Static text (%1, %2 x %3 at %4, %5, colour %6): %7%8")
                 .arg(s.still.size ? "small" : "large").arg(s.still.widthDots()).arg(s.still.heightDots())
                 .arg(s.still.hoffset).arg(s.still.vpos).arg(s.still.colour)
                 .arg(decodeDeviceText(s.still.codes, true).replace('\n', QStringLiteral(" / ")),
                      s.staticShown(nowMs) ? QString() : QStringLiteral("  [hidden]"));
        break;
    case StaticCaption::Picture:
        l << QStringLiteral("Static picture %1 x %2 at %3, %4, colour %5%6")
                 .arg(s.still.widthDots()).arg(s.still.heightDots()).arg(s.still.hoffset).arg(s.still.vpos)
                 .arg(s.still.colour).arg(s.staticShown(nowMs) ? QString() : QStringLiteral("  [hidden]"));
        break;
    }
    if (s.still.closeAtMs >= 0)
        l << QStringLiteral("  closes in %1 s").arg(qMax<qint64>(0, (s.still.closeAtMs - nowMs + 999) / 1000));
    l << QStringLiteral("Power-on scroll: %1").arg(s.bootCodes.isEmpty() ? QStringLiteral("none")
                                                                         : decodeDeviceText(s.bootCodes, false));
    l << QStringLiteral("Power-on static: %1").arg(s.bootStill.kind == StaticCaption::None ? "none" : "text");
    int filled = 0;
    // Lines are collected apart because the count, known only after the loops, has to stand above
    // them.
    QStringList slotLines;
    for (int size = 0; size < 2; ++size)
        for (int i = 0; i < 30; ++i)
            if (!s.pictureSlots[size][i].isEmpty()) {
                ++filled;
                slotLines << QStringLiteral("  ") + slotSummary(size, i, s.pictureSlots[size][i]);
            }
    l << QStringLiteral("Picture-text slots: %1").arg(filled);
    l << slotLines;
    l << QStringLiteral("Font library: %1%2 of 51 blocks")
             .arg(s.fontErased ? QStringLiteral("erased, ") : QString()).arg(s.fontBlocksStored);
    l << QStringLiteral("Frames heard %1, malformed %2, restarts %3").arg(s.framesHeard).arg(s.malformed).arg(s.restarts);
    return l.join('\n');
}

// Slot 2 of size 1 with one cell made from a picture gives "S03: small, 1 cell, from picture". The
// preview compares these lines to notice changes, so a property left out here does not cause its
// list to be rebuilt.
QString slotSummary(int size, int slot, const PictureSlot &content)
{
    return QStringLiteral("%1%2: %3, %4 cell%5, from %6")
        .arg(size ? QLatin1Char('S') : QLatin1Char('L'))
        .arg(slot + 1, 2, 10, QLatin1Char('0'))
        .arg(size ? QStringLiteral("small") : QStringLiteral("large"))
        .arg(content.count)
        .arg(content.count == 1 ? QString() : QStringLiteral("s"))
        .arg(content.fromPicture ? QStringLiteral("picture") : QStringLiteral("text"));
}

} // namespace sim

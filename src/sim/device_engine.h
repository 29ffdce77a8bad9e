#pragma once
// One virtual caption inserter: the state a device keeps and its answer to every
// command. Pure: no I/O and no clock of its own; the caller passes the time.

#include "sim/frame_reader.h"

#include <QByteArray>
#include <QList>
#include <array>

namespace sim {

// Misbehaviour chosen at start, for testing the program's error paths.
struct Faults {
    bool silent = false;          // never answer
    int lateMs = 0;               // answer this much later than normal
    bool wrongValue = false;      // first byte of every answer off by one
    int extraBytes = 0;           // every answer followed by this many stray bytes
    int stopAckAtBlock = -1;      // font blocks from this one on go unanswered
};

struct DeviceConfig {
    quint8 address = 1;
    int channel = 0;              // 0 to 3; address writing gives base * 4 + channel
    quint8 version = 120;
    int baudCode = 7;             // 115200
    int eraseMs = 1500;           // how long erasing the font library takes
    Faults faults;
};

// A reply the device sends delayMs after the frame it answers has arrived.
struct Reply {
    QByteArray bytes;
    int delayMs = 0;
    quint8 from = 0;
};

struct ScrollParams {
    quint8 repetitions = 26;      // n + 1 for n passes, 22..25 for 30/40/50/100, 26 endless
    int vpos = 555;
    quint8 brightness = 2;
    quint8 background = 4;
    quint8 barUpper = 10;
    quint8 barLower = 25;
    quint8 speed = 11;            // 0 fastest, 15 slowest
    quint8 hoffset = 4;           // dots, as sent (index x 4)
    int pauseSeconds = 30;
};

struct ScrollCaption {
    QByteArray codes;             // device character codes; empty when a slot scrolls
    int size = 0;                 // 0 large (48 dots), 1 small (32 dots)
    int slot = -1;                // picture-text slot 0..29 scrolling instead of text
    qint64 startedMs = 0;
    qint64 closeAtMs = -1;
    bool isEmpty() const { return codes.isEmpty() && slot < 0; }
};

struct StaticCaption {
    enum Kind { None, Text, Picture };
    Kind kind = None;
    QByteArray codes;             // text, FF between lines
    int size = 0;                 // text: 0 large, 1 small
    int spacing = 0;              // text: blank lines between text lines
    int hoffset = 0;
    int vpos = 150;
    quint8 colour = 0;            // brightness x 32 + background
    int seconds = 0;              // shown for this long, 0 until replaced
    int widthBytes = 0;           // picture
    int height = 0;               // picture
    QByteArray bitmap;            // picture, row order
    qint64 shownMs = 0;
    qint64 closeAtMs = -1;
    // Size in dots as the device lays it out.
    int widthDots() const;
    int heightDots() const;
};

struct PictureSlot {
    QByteArray cells;             // cell-order dot data
    int count = 0;
    bool fromPicture = false;
    bool isEmpty() const { return count == 0; }
};

struct DeviceState {
    quint8 address = 1;
    int channel = 0;
    quint8 version = 120;
    int baudCode = 7;
    bool captionsOn = true;       // 0x19
    int displaySet = 3;           // 0 all off, 1 scrolling only, 2 static only, 3 all
    int bootDisplaySet = 3;
    bool pauseEnabled = true;
    ScrollParams scroll;
    ScrollParams storedScroll;    // restored at power-on
    ScrollCaption caption;
    StaticCaption still;
    QByteArray bootCodes;         // power-on scroll caption
    int bootSize = 0;
    StaticCaption bootStill;      // power-on static caption
    std::array<std::array<PictureSlot, 30>, 2> pictureSlots;   // [size][slot]
    int video = 0;                // 0 external, 1..8 internal colour screens
    bool outline = false;
    QByteArray fontLibrary;       // 51 blocks of 4096
    int fontBlocksStored = 0;
    bool fontErased = false;
    int restarts = 0;
    quint32 framesHeard = 0;      // frames addressed to this device
    quint32 malformed = 0;

    bool scrollShown(qint64 nowMs) const;
    bool staticShown(qint64 nowMs) const;
};

class DeviceEngine {
public:
    static constexpr int kFontBlocks = 51;
    static constexpr int kFontBlockBytes = 4096;
    // Pause before the second part of a two-part answer, so that the reader
    // has taken the first part (it waits for an exact byte count).
    static constexpr int kSecondPartDelayMs = 100;

    explicit DeviceEngine(const DeviceConfig &config = {});

    // Byte 2 is ours or 255, and for a queue frame we are in the queue.
    bool accepts(const Frame &frame) const;
    // Applies a frame addressed to us and returns what we answer.
    QList<Reply> handle(const Frame &frame, qint64 nowMs);
    void noteMalformed() { ++state_.malformed; }

    const DeviceState &state() const { return state_; }
    const DeviceConfig &config() const { return config_; }
    // The device starts or stops misbehaving; replies already on their way
    // keep what they were given.
    void setFaults(const Faults &faults) { config_.faults = faults; }
    int baud() const;

    // The two-part answer to 0x84, built from the state.
    QByteArray captionInfoHeader() const;
    QByteArray captionInfoBody(qint64 nowMs) const;

private:
    void powerOn(qint64 nowMs);
    QList<Reply> answer(QList<Reply> replies) const;

    DeviceConfig config_;
    DeviceState state_;
};

} // namespace sim

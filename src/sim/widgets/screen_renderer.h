#pragma once
// What a device overlays on a PAL picture at a given moment: the scrolling
// caption over its bar, the static caption or picture, on the chosen video.
// The device draws on a raster of 896 dots by 576 lines (its widest picture),
// which the analogue line squeezes into the 720 pixels of a PAL frame.

#include "sim/device_engine.h"

#include <QColor>
#include <QImage>

namespace sim {

inline constexpr int kRasterWidth = 896;
inline constexpr int kFrameWidth = 720;
inline constexpr int kFrameHeight = 576;

// Pixels per second the caption moves at speed index 0 (fastest) to 15.
double scrollSpeedDotsPerSecond(int speedIndex);
// Passes of a repetitions code; 0 means without end.
int scrollPasses(int repetitionsCode);

// What a colour byte shows: the ink of the set dots (brightness, or one of
// the yellow presets) and the background laid under the whole block.
struct StaticLook {
    QColor ink;
    QColor background;   // alpha 0: fully transparent
};
StaticLook staticLook(quint8 colour);

// A held static picture, one pixel per dot: set dots white, the rest
// transparent. Null for anything that is not a picture.
QImage pictureDotImage(const StaticCaption &picture);
// A picture-text slot's cells side by side, left to right, one pixel per dot:
// set dots white, the rest transparent. size is 0 (48 dots) or 1 (32 dots).
QImage slotDotImage(const PictureSlot &slot, int size);

// The device's own raster, one pixel per dot (896 x 576).
QImage renderRaster(const DeviceState &state, qint64 nowMs);
// The 720 x 576 frame: the raster squeezed as the PAL line does it.
QImage renderScreen(const DeviceState &state, qint64 nowMs);

} // namespace sim

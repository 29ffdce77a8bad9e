#pragma once
// What a device overlays on a PAL picture at a given moment: the scrolling
// caption over its bar, the static caption or picture, on the chosen video.
// The device draws on a raster of 896 dots by 576 lines (its widest picture),
// which the analogue line squeezes into the 720 pixels of a PAL frame.

#include "sim/device_engine.h"

#include <QImage>

namespace sim {

inline constexpr int kRasterWidth = 896;
inline constexpr int kFrameWidth = 720;
inline constexpr int kFrameHeight = 576;

// Pixels per second the caption moves at speed index 0 (fastest) to 15.
double scrollSpeedDotsPerSecond(int speedIndex);
// Passes of a repetitions code; 0 means without end.
int scrollPasses(int repetitionsCode);

// The 720 x 576 frame.
QImage renderScreen(const DeviceState &state, qint64 nowMs);

} // namespace sim

#pragma once
// The device state in two readable forms: JSON for scripts and tests, and
// text lines for the preview window.

#include "sim/device_engine.h"

#include <QJsonObject>
#include <QString>

namespace sim {

QJsonObject stateJson(const DeviceState &state, qint64 nowMs);
QString stateText(const DeviceState &state, qint64 nowMs);

// One line about a filled picture-text slot: "L03: large, 4 cells, from text".
// size is 0 (large) or 1 (small); slot counts from 0.
QString slotSummary(int size, int slot, const PictureSlot &content);

} // namespace sim

#pragma once
// The device state in two readable forms: JSON for scripts and tests, and
// text lines for the preview window.

#include "sim/device_engine.h"

#include <QJsonObject>
#include <QString>

namespace sim {

QJsonObject stateJson(const DeviceState &state, qint64 nowMs);
QString stateText(const DeviceState &state, qint64 nowMs);

} // namespace sim

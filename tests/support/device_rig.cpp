/*
 * Puts one virtual device behind the real link and reads back what happened on the line. Both
 * readers let the last port catch up first, so bytes still under way are counted.
 */
#include "support/device_rig.h"

#include "sim/device_engine.h"

namespace testing {

DeviceRig::DeviceRig(quint8 address)
{
    sim::DeviceConfig config;
    config.address = address;
    bus.add(config);
    link.setPortNumber(1);
}

widgets::PanelHost DeviceRig::host(devlink::DestinationChoice choice)
{
    widgets::PanelHost h;
    h.destination = [choice] { return choice; };
    h.portListClosed = [] { return false; };
    // Only turning busy on counts. The lambda holds this rig, so the host must not outlive it.
    h.setBusy = [this](bool busy) { busyCalls += busy ? 1 : 0; };
    return h;
}

QByteArray DeviceRig::written() const
{
    if (ports.last)
        ports.last->catchUp();
    QByteArray all;
    for (const QByteArray &w : ports.record().writes)
        all += w;
    return all;
}

const sim::DeviceState &DeviceRig::device() const
{
    if (ports.last)
        ports.last->catchUp();
    return bus.device(0).state();
}

} // namespace testing

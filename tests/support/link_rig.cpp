/*
 * Reads settings files back as text and turns destinations into the choices a user would make for
 * them.
 */
#include "support/link_rig.h"

#include "platform/text_files.h"
#include "platform/gbk_codec.h"

namespace testing {

QString LinkRig::file(const QString &name) const
{
    // The bytes are decoded from GBK, so tests compare with ordinary strings.
    const auto bytes = platform::readFileBytes(settings.folder(), name);
    return bytes ? platform::fromGbk(*bytes) : QStringLiteral("<missing>");
}

devlink::DestinationChoice ChoiceFor(const devlink::Destination &d)
{
    devlink::DestinationChoice c;
    // A queue wins over a single address. Without one, 5 becomes the text "5", and 255 leaves the
    // choice at its default, broadcast.
    if (!d.queueAddresses.isEmpty()) {
        c.option = devlink::DestinationOption::Queue;
        for (char a : d.queueAddresses)
            c.entries.append({quint8(a), true});
    } else if (d.address != 255) {
        c.option = devlink::DestinationOption::OneAddress;
        c.addressText = QString::number(d.address);
    }
    return c;
}

devlink::DestinationChoice EmptyQueueChoice()
{
    devlink::DestinationChoice c;
    c.option = devlink::DestinationOption::Queue;
    c.addressText = QStringLiteral("0");
    return c;
}

} // namespace testing

/*
 * Turns what the operator chose on the destination strip into the address byte and queue bytes of
 * a frame, or into a message that stops the send. ResolveDestination reads a single address
 * through AddressBoxValue and a queue through BuildQueueString, whose three-digit groups it cuts
 * apart again. CheckAddressText only judges the text of the box and hands no value on.
 */
#include "link/destination.h"

#include "platform/number_text.h"

#include <cmath>

namespace devlink {

QString BuildQueueString(const QList<QueueEntry> &entries)
{
    QString s;
    for (const QueueEntry &e : entries) {
        // Padding makes 7 into "007"; ResolveDestination relies on groups three characters wide to
        // find each address.
        if (e.ticked)
            s += QStringLiteral("%1").arg(e.address, 3, 10, QLatin1Char('0'));
    }
    return s;
}

std::optional<QString> CheckAddressText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto v = platform::DecimalNumber(text);
    if (!v)
        return kAddressNotNumberText;
    // Rounding comes before the test, so 255.4 passes as 255 while 255.6 is refused as 256.
    if (std::nearbyint(*v) > 255)
        return kAddressTooLargeText;
    if (*v < 0)
        return kAddressNotNumberText;
    return std::nullopt;
}

std::optional<int> AddressBoxValue(const QString &text)
{
    const auto v = platform::DecimalNumber(text);
    if (!v)
        return std::nullopt;
    const double r = std::nearbyint(*v);
    if (r < 0 || r > 255)
        return std::nullopt;
    return int(r);
}

DestinationResult ResolveDestination(const DestinationChoice &choice)
{
    const QString &addressText = choice.addressText;
    DestinationResult result;
    switch (choice.option) {
    case DestinationOption::Broadcast:
        result.destination = Destination{255, {}};
        return result;
    case DestinationOption::OneAddress: {
        // An empty box is accepted while typing, but there is nothing to send to.
        const auto value = AddressBoxValue(addressText);
        if (!value) {
            result.message = addressText.trimmed().isEmpty() ? kAddressEmptyText
                                                             : kAddressNotNumberText;
            result.title = kErrorTitle;
            return result;
        }
        result.destination = Destination{quint8(*value), {}};
        return result;
    }
    case DestinationOption::Queue:
        break;
    }
    const QString s = BuildQueueString(choice.entries);
    if (s.isEmpty()) {
        result.message = kQueueEmptyText;
        result.title = QString();
        return result;
    }
    const qsizetype n = s.size() / 3;
    if (n > 255) {
        // The queue count is one byte.
        result.message = kQueueTooLongText;
        result.title = QString();
        return result;
    }
    Destination d;
    d.address = 255;
    // Group i starts at 3 * i: in "001022" group 1 is "022", read as decimal 22 and stored as one
    // byte.
    for (qsizetype i = 0; i < n; ++i)
        d.queueAddresses.append(char(s.mid(3 * i, 3).toInt()));
    result.destination = d;
    return result;
}

} // namespace devlink

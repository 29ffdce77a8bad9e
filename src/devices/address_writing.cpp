#include "devices/address_writing.h"

#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/port_session.h"
#include "operation/port_faults.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"

namespace devices {

AddressEntryCheck CheckAddressEntry(const QString &text)
{
    AddressEntryCheck check;
    const std::optional<double> value = platform::DecimalNumber(text);
    if (!value || *value < 0) {
        check.message = kBaseNotNumberText;
        return check;
    }
    // Beyond the whole-number range it is still a positive number, too large.
    const std::optional<qint64> whole = platform::WholeNumber(text);
    if (!whole || *whole > kHighestBaseAddress) {
        check.message = kBaseTooLargeText;
        return check;
    }
    check.address = int(*whole);
    return check;
}

AddressWriteResult WriteDeviceAddress(operation::OperationContext &ctx, const QString &entryText)
{
    AddressWriteResult result;
    if (!ctx.dialogs.question(kWriteAddressTitle, kSingleDeviceQuestion, true))
        return result;
    // The view checks the box on every change; a text that slipped past is
    // not sent.
    const AddressEntryCheck check = CheckAddressEntry(entryText);
    if (!check.address)
        return result;
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (session.open()) {
        devlink::FramePart part{devlink::WriteAddressCommand(quint8(*check.address))};
        part.drainAfter = true;
        session.write({part});
    }
    session.close();
    result.fault = session.fault();
    if (result.fault == 0) {
        result.written = true;
        // The main window's address box takes the address as entered (its
        // whole number); the note beside the entry told how the device's
        // channels count from it.
        result.addressBoxText = QString::number(*check.address);
    }
    return result;
}

} // namespace devices

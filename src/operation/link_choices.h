#pragma once
// The operator's choices about the link: which port, which baud rate (which
// moves every device on the line first), and the link's start-up restore.

#include "operation/operation_context.h"

#include <QString>

namespace operation {

// "  串 口：COM1\r\n\r\n  波特率：115200BPS"
QString LinkStatusText(const QString &portItem, const QString &baudItem);

inline const QString kPortFile = QStringLiteral("COM.TXT");
// After a baud change through an Ethernet-to-serial server, whose own serial
// speed the command cannot change.
QString NetworkServerBaudText(const QString &baudItem);
inline const QString kBaudFile = QStringLiteral("BTL.TXT");

struct PortChoiceResult {
    bool stored = false;       // COM.TXT now holds the index
    bool hidePortList = false;
};

// A click on the port list. index 0 (or -1) is "关闭": stored, nothing else.
// Outside start-up the port is tested by opening and closing it; a fault is
// shown and the choice is not stored (a missing port resets the list to
// "关闭" through the link's callback).
PortChoiceResult ChoosePort(OperationContext &ctx, int index, bool startingUp);

struct BaudChoiceResult {
    bool sent = false;           // the baud command went out
    bool closeBaudList = false;  // hide and disable the list
};

// A click on the baud list. Outside start-up: the baud command goes to all
// devices at the rate still in use, then the PC follows.
BaudChoiceResult ChooseBaud(OperationContext &ctx, int index, bool startingUp);

struct LinkRestore {
    int portIndex = 1;
    int baudIndex = 7;
};

// Start-up: line settings, COM.TXT and BTL.TXT (created with "1" and "7"
// when missing or unusable). Sends nothing.
LinkRestore ConfigureLinkAtStartup(OperationContext &ctx);

// The end of start-up: open and close the chosen port once, so a missing or
// busy port is reported at once. A missing port leaves COM.TXT as it is
// (see OperationContext::storedPortMissing).
void TestPortAtStartup(OperationContext &ctx, int portIndex);

} // namespace operation

/*
 * Refuses every open with a message and answers the other calls with empty or failure values, so
 * callers can check supported() beforehand.
 */
#include "platform/pseudo_terminal.h"

namespace platform {

bool PseudoTerminal::supported()
{
    return false;
}

bool PseudoTerminal::open(int, QString *error)
{
    *error = QStringLiteral("no pseudo-terminal on Windows: use the TCP port");
    return false;
}

void PseudoTerminal::close() {}

QByteArray PseudoTerminal::read(qint64)
{
    return {};
}

bool PseudoTerminal::write(const QByteArray &)
{
    return false;
}

int PseudoTerminal::lineBaud() const
{
    return -1;
}

} // namespace platform

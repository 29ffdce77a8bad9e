// captionctl's command line and input: the first input byte chooses the
// argument parser (arguments separated by NUL), the address list or the text
// read from a file or standard input.

#include "fuzz_support.h"

#include "ctl/arguments.h"
#include "ctl/commands.h"

#include <QSet>

namespace {

void checkAddresses(const QList<int> &list, int highest)
{
    FUZZ_CHECK(!list.isEmpty());
    QSet<int> seen;
    for (int a : list) {
        FUZZ_CHECK(a >= 0 && a <= highest, QString::number(a));
        FUZZ_CHECK(!seen.contains(a), QString::number(a));
        seen.insert(a);
    }
}

QString joined(const QList<int> &list)
{
    QStringList parts;
    for (int a : list)
        parts << QString::number(a);
    return parts.join(QLatin1Char(','));
}

void arguments(const QByteArray &bytes)
{
    QStringList args;
    for (const QByteArray &a : bytes.split('\0'))
        args << QString::fromUtf8(a);
    const ctl::ParseResult r = ctl::ParseArguments(args);
    FUZZ_CHECK(r.invocation.has_value() == r.error.isEmpty(), r.error);
    if (!r.invocation || r.invocation->help)
        return;
    const ctl::Invocation &inv = *r.invocation;
    FUZZ_CHECK(ctl::CommandNames().contains(inv.command), inv.command);
    FUZZ_CHECK(!ctl::CommandHelp(inv.command).isEmpty(), inv.command);
    if (inv.baud) {
        static const QList<int> rates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
        FUZZ_CHECK(rates.contains(*inv.baud), QString::number(*inv.baud));
    }
    FUZZ_CHECK(inv.address >= 0 && inv.address <= 255, QString::number(inv.address));
    switch (inv.destination) {
    case ctl::Destination::Broadcast:
        FUZZ_CHECK(inv.address == 255 && inv.queue.isEmpty());
        break;
    case ctl::Destination::OneAddress:
        FUZZ_CHECK(inv.queue.isEmpty());
        break;
    case ctl::Destination::Queue:
        checkAddresses(inv.queue, 254);
        break;
    case ctl::Destination::QueueBook:
        FUZZ_CHECK(inv.queue.isEmpty());
        break;
    }
    FUZZ_CHECK(inv.dryRun == inv.flag(QStringLiteral("dry-run")) && inv.yes == inv.flag(QStringLiteral("yes")));
}

void addressList(FuzzedDataProvider &in)
{
    const int highest = in.ConsumeIntegralInRange(0, 300);
    const QString text = QString::fromUtf8(fuzzing::RemainingBytes(in));
    const auto list = ctl::ParseAddressList(text, highest);
    if (!list)
        return;
    checkAddresses(*list, highest);
    // The list written out and read again is the same list.
    const auto again = ctl::ParseAddressList(joined(*list), highest);
    FUZZ_CHECK(again && *again == *list, joined(*list));
}

void text(const QByteArray &bytes)
{
    const QString t = ctl::TextFromBytes(bytes);
    // Lines end with CR LF only, and the text does not end with one.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) == QLatin1Char('\r'))
            FUZZ_CHECK(i + 1 < t.size() && t.at(i + 1) == QLatin1Char('\n'));
        if (t.at(i) == QLatin1Char('\n'))
            FUZZ_CHECK(i > 0 && t.at(i - 1) == QLatin1Char('\r'));
    }
    FUZZ_CHECK(!t.endsWith(QLatin1Char('\n')));
    // The text saved as UTF-8 reads back the same.
    if (!t.startsWith(QChar(0xFEFF)))
        FUZZ_CHECK(ctl::TextFromBytes(t.toUtf8()) == t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: arguments(fuzzing::RemainingBytes(in)); break;
    case 1: addressList(in); break;
    default: text(fuzzing::RemainingBytes(in)); break;
    }
    return 0;
}

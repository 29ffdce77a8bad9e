#pragma once
// The command line of captionctl: the command and its words, the options
// every command shares (port, baud, settings folder, destination, output),
// and the options of the command itself, checked against what the command
// takes.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace ctl {

// Exit statuses, also listed by --help.
enum ExitStatus : int {
    ExitOk = 0,
    ExitUsage = 2,        // the command line is wrong
    ExitRefused = 3,      // the input was refused by the checks, or a question needs --yes
    ExitPortFault = 4,    // the port could not be opened or failed
    ExitNoAnswer = 5,     // devices did not answer
};

enum class Destination { Broadcast, OneAddress, Queue, QueueBook };

struct Invocation {
    QString command;                 // "send", "scan", ...
    QStringList words;               // the command's own words, in order
    QMap<QString, QString> values;   // options with a value, without "--"
    QSet<QString> flags;             // options without a value, without "--"

    QString port;                    // empty: the stored port
    std::optional<int> baud;         // empty: the stored rate
    QString home;                    // empty: the program folder
    Destination destination = Destination::Broadcast;
    int address = 255;               // --to
    QList<int> queue;                // --queue
    bool dryRun = false;
    bool json = false;
    bool yes = false;
    bool trace = false;              // the traffic log's lines on standard error
    bool help = false;

    bool flag(const QString &name) const { return flags.contains(name); }
    QString value(const QString &name, const QString &otherwise = {}) const
    {
        return values.value(name, otherwise);
    }
    bool has(const QString &name) const { return values.contains(name); }
};

struct ParseResult {
    std::optional<Invocation> invocation;
    QString error;   // why the command line was refused
};

// args without the program's name.
ParseResult ParseArguments(const QStringList &args);

// The common options that come before the command word, each with its value
// when it takes one ({"--port", "COM1"}, {"--port=COM1"}, {"--json"}), and
// where the command word stands: -1 when there is none, or when a word
// before it is no common option (ParseArguments then says what is wrong).
struct CommandStart {
    QList<QStringList> options;
    qsizetype at = -1;
};
CommandStart FindCommandWord(const QStringList &args);

// An option word after its "--", split at its first "=": "baud=9600" is
// baud with the value 9600 given inline.
struct OptionWord {
    QString name;
    QString value;
    bool inlineValue = false;
};
OptionWord SplitOptionWord(const QString &word);

// "1-20,37" as addresses 0 to 254 in the given order, each once; nothing
// when a part is not a number or a range, or lies outside.
std::optional<QList<int>> ParseAddressList(const QString &text, int highest = 254);

// A whole number written as digits (a sign allowed); nothing for fractions,
// exponents and other text.
std::optional<int> WholeArgument(const QString &text);

// The baud list's index (0 = 1200 ... 7 = 115200) of a rate written as
// digits; nothing for a rate the devices do not know.
std::optional<int> BaudIndexOf(const QString &text);
inline const QString kBaudRatesText =
    QStringLiteral("波特率只能是 1200、2400、4800、9600、19200、38400、57600 或 115200");

// Every command, for the help and the parser.
QStringList CommandNames();
QString GeneralHelp();
// The help of one command; empty for an unknown one.
QString CommandHelp(const QString &command);

} // namespace ctl

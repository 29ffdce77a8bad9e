/*
 * Command payloads are built, checked and run here, and their outcomes shaped into result JSON. On
 * the receiving side, bytes pass through CheckCommandPayload, which yields either a request or a
 * refusal; RunCommandWords turns a request's words into a CommandOutcome and RefusedPayload does
 * the same for a refusal, so ResultJson handles both alike. CommandPayload is the sending
 * counterpart and must stay in step with the checks. The functions keep no state between calls.
 * Expiry is only parsed here; the caller compares it with the clock before running the words.
 */
#include "mqtt/remote_command.h"

#include "ctl/arguments.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "mqtt/topics.h"
#include "mqtt/command_expiry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace mqtt {

namespace {

// The id becomes a level of the result topic: what the broker or the
// library refuses there (lone surrogates, noncharacters, controls,
// wildcards) would run and never be answered. "-" is the level of results
// without an id.
bool IsUsableId(const QString &id)
{
    if (id.isEmpty() || id == kNoIdTopicLevel)
        return false;
    // Counts code points, not UTF-16 units: 128 characters outside the basic plane take 256 QChars
    // and still fit.
    int characters = 0;
    for (qsizetype i = 0; i < id.size(); ++i) {
        char32_t c = id.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < id.size() && id.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(id.at(i), id.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // Valid pairs were consumed above, so a surrogate that gets here stands alone.
            return false;
        }
        // The count goes up before the comparison, so the 128th character passes and the 129th
        // refuses the id.
        if (++characters > kMaxIdLength || c == U'/' || c == U'+' || c == U'#' || QChar::isNonCharacter(c)
            || QChar::category(c) == QChar::Other_Control)
            return false;
    }
    return true;
}

// {"<word>": {"size": N, "base64": "..."}}; nothing when it is not that.
std::optional<ctl::CommandFiles> ReadFiles(const QJsonValue &value)
{
    ctl::CommandFiles files;
    // A missing key means a command without files, which is valid and differs from nullopt. An
    // explicit JSON null is not undefined and is refused below.
    if (value.isUndefined())
        return files;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonObject file = it.value().toObject();
        const QJsonValue size = file.value(QStringLiteral("size"));
        const QJsonValue base64 = file.value(QStringLiteral("base64"));
        if (!it.value().isObject() || !size.isDouble() || !base64.isString())
            return std::nullopt;
        // JSON numbers arrive as doubles. The upper bound lies below 2^53, so whole numbers up to
        // it are exact and the cast to qint64 is well defined; 12.5 or -1 refuses the command.
        const double bytes = size.toDouble();
        if (bytes < 0 || bytes > 9.0e15 || bytes != std::floor(bytes))
            return std::nullopt;
        // Strict decoding: one bad character refuses the whole command, where the default mode
        // would skip it and yield different bytes.
        auto decoded = QByteArray::fromBase64Encoding(base64.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        files.insert(it.key(), ctl::FileContent{std::move(decoded.decoded), qint64(bytes)});
    }
    return files;
}

// Leaves request empty, which is how callers tell a refusal from an accepted command.
PayloadCheck Refuse(const QString &id, int status, const QString &message)
{
    PayloadCheck check;
    check.id = id;
    check.status = status;
    check.message = message;
    return check;
}

} // namespace

// The order matters: size is tested before parsing, and the id before the other fields. Refusals
// up to the id check carry an empty id and are answered under "-"; later ones can be answered
// under the sender's own id.
PayloadCheck CheckCommandPayload(const QByteArray &payload)
{
    if (payload.size() > kMaxPayloadBytes)
        return Refuse({}, ctl::ExitRefused, kTooLargeText.arg(kMaxPayloadBytes));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Refuse({}, ctl::ExitUsage, kNotJsonText);
    const QJsonObject object = document.object();
    const QJsonValue idValue = object.value(QStringLiteral("id"));
    if (!idValue.isString() || !IsUsableId(idValue.toString()))
        return Refuse({}, ctl::ExitUsage, kBadIdText);
    const QString id = idValue.toString();
    const QJsonValue argsValue = object.value(QStringLiteral("args"));
    if (!argsValue.isArray())
        return Refuse(id, ctl::ExitUsage, kBadArgsText);
    QStringList args;
    for (const QJsonValue &word : argsValue.toArray()) {
        if (!word.isString())
            return Refuse(id, ctl::ExitUsage, kBadArgsText);
        args.append(word.toString());
    }
    std::optional<QDateTime> expires;
    // Tests for the key rather than its value, so "expires": null is refused instead of passing as
    // a command without an end.
    if (object.contains(QStringLiteral("expires"))) {
        const QJsonValue expiresValue = object.value(QStringLiteral("expires"));
        expires = ParseExpires(expiresValue.toString());
        if (!expiresValue.isString() || !expires)
            return Refuse(id, ctl::ExitUsage, kBadExpiresText);
    }
    const auto files = ReadFiles(object.value(QStringLiteral("files")));
    if (!files)
        return Refuse(id, ctl::ExitUsage, kBadFilesText);
    PayloadCheck check;
    check.id = id;
    check.request = CommandRequest{id, args, *files, expires};
    return check;
}

// Leaves out "expires" and "files" when empty, which CheckCommandPayload reads as no end and no
// files. Base64 makes four characters of every three bytes, so files weigh about a third more
// against the receiver's payload limit.
QByteArray CommandPayload(const QString &id, const QStringList &args, const ctl::CommandFiles &files,
                          const QString &expires)
{
    QJsonObject command{{QStringLiteral("id"), id}, {QStringLiteral("args"), QJsonArray::fromStringList(args)}};
    if (!expires.isEmpty())
        command.insert(QStringLiteral("expires"), expires);
    if (!files.isEmpty()) {
        QJsonObject carried;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            carried.insert(it.key(), QJsonObject{{QStringLiteral("size"), double(it->size)},
                                                 {QStringLiteral("base64"), QString::fromLatin1(it->bytes.toBase64())}});
        }
        command.insert(QStringLiteral("files"), carried);
    }
    return QJsonDocument(command).toJson(QJsonDocument::Compact);
}

// Scans up to a bare "--", after which words are no longer options. The name is cut at the first
// "=": "--port=COM3" gives "port" and returns "--port", so the message never repeats the value.
QString RefusedOption(const QStringList &args)
{
    static const QStringList refused = {QStringLiteral("port"), QStringLiteral("baud"),
                                        QStringLiteral("home"), QStringLiteral("dry-run")};
    for (const QString &arg : args) {
        if (arg == QLatin1String("--"))
            break;
        if (!arg.startsWith(QLatin1String("--")))
            continue;
        const QString name = arg.mid(2).section(QLatin1Char('='), 0, 0);
        if (refused.contains(name))
            return QStringLiteral("--") + name;
    }
    return {};
}

CommandOutcome RunCommandWords(const QStringList &args, const LineChoice &line, const ctl::CommandFiles &files)
{
    CommandOutcome outcome;
    if (const QString option = RefusedOption(args); !option.isEmpty()) {
        outcome.status = ctl::ExitUsage;
        outcome.messages.append(kRefusedOptionText.arg(option));
        return outcome;
    }
    const ctl::ParseResult parsed = ctl::ParseArguments(args);
    if (!parsed.invocation) {
        outcome.status = ctl::ExitUsage;
        outcome.messages.append(parsed.error);
        return outcome;
    }
    ctl::Invocation invocation = *parsed.invocation;
    // Set after parsing, so the agent's choice of line replaces whatever the parser filled in.
    invocation.port = line.port;
    invocation.baud = line.baud;
    invocation.home = line.home;
    invocation.dryRun = line.dryRun;
    // Recorded before the run, so a command that fails is still named in its result.
    outcome.command = invocation.command;
    ctl::Console console(&outcome.lines, &outcome.messages);
    // Nothing stands behind "-": the text comes in the command.
    outcome.status = ctl::RunCommand(invocation, console, [] { return QByteArray(); }, &files, &outcome.baud);
    return outcome;
}

// The command name stays empty, which makes the agent log the first message in its place.
CommandOutcome RefusedPayload(const PayloadCheck &check)
{
    CommandOutcome outcome;
    outcome.status = check.status;
    outcome.messages.append(check.message);
    return outcome;
}

// An empty id becomes JSON null. "ok" is derived from the status, so the two cannot disagree.
QJsonObject ResultJson(const QString &site, const QString &id, const CommandOutcome &outcome)
{
    return QJsonObject{
        {QStringLiteral("id"), id.isEmpty() ? QJsonValue() : QJsonValue(id)},
        {QStringLiteral("site"), site},
        {QStringLiteral("command"), outcome.command},
        {QStringLiteral("status"), outcome.status},
        {QStringLiteral("ok"), outcome.status == ctl::ExitOk},
        {QStringLiteral("messages"), QJsonArray::fromStringList(outcome.messages)},
        {QStringLiteral("lines"), QJsonArray::fromStringList(outcome.lines)},
    };
}

} // namespace mqtt

/*
 * Turns the words of the agent, publish and sites commands into checked options and hands them to
 * SiteAgent, RunPublish or RunSites. RunMqttCommandLine puts the options that stood before the
 * command word in their place, then each command's function runs the same sequence: Parse sorts
 * the words, HelpOrBroker ends the command or yields a BrokerOptions, and the command's own values
 * are checked last. Bad usage is reported through Usage before any connection is tried, so a
 * mistyped option costs no network traffic. Only the agent runs the application's event loop from
 * here.
 */
#include "mqtt/mqtt_command_line.h"

#include "ctl/arguments.h"
#include "ctl/console.h"
#include "link/port_names.h"
#include "mqtt/command_expiry.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/publisher.h"
#include "mqtt/remote_command.h"
#include "mqtt/site_agent.h"
#include "mqtt/topics.h"
#include "platform/program_paths.h"
#include "platform/stop_request.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSet>
#include <cmath>

namespace mqtt {

namespace {

// Options that take a value, shared by all three commands. The names carry no leading dashes
// because Parse compares them after cutting the dashes off.
const QStringList kConnectionOptions = {QStringLiteral("broker"), QStringLiteral("user"),
                                        QStringLiteral("password-file"), QStringLiteral("cafile"),
                                        QStringLiteral("cert"), QStringLiteral("key"),
                                        QStringLiteral("key-passphrase-file")};

// What Parse made of the words. When error is set, parsing stopped at the faulty word, and values
// and flags hold just what came before it.
struct Options {
    QMap<QString, QString> values;
    QSet<QString> flags;
    QStringList rest;   // publish: the command's words
    QString error;
};

// Options of the command; for publish the first word that is none of them
// starts the command to send.
Options Parse(const QStringList &args, const QStringList &valued, const QStringList &flags, bool restIsCommand)
{
    Options options;
    // Counting starts at 1 because the command word itself is at 0; RunMqttCommandLine builds the
    // list that way.
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // A word without leading dashes is given an empty name, so it can match neither list and
        // is handled below as a stray word or as the start of the command to send.
        auto [name, value, inlineValue] = ctl::SplitOptionWord(arg.startsWith(QLatin1String("--")) ? arg.mid(2) : QString());
        const bool isValued = !name.isEmpty() && valued.contains(name);
        const bool isFlag = !name.isEmpty() && flags.contains(name);
        if (!isValued && !isFlag) {
            // Everything from this word on belongs to the command, options included, even those
            // publish knows too. With publish --all send --json, all becomes a flag here while
            // send and --json both go into rest.
            if (restIsCommand) {
                options.rest = args.mid(i);
                return options;
            }
            options.error = name.isEmpty() ? QStringLiteral("多余的参数：%1").arg(arg)
                                           : QStringLiteral("未知的选项：--%1").arg(name);
            return options;
        }
        if (isFlag) {
            if (inlineValue) {
                options.error = QStringLiteral("选项 --%1 不带参数").arg(name);
                return options;
            }
            options.flags.insert(name);
            continue;
        }
        // The following word is taken as the value whatever it looks like, even when it begins
        // with dashes, and ++i keeps the loop from reading it again as an option.
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                options.error = QStringLiteral("选项 --%1 缺少参数").arg(name);
                return options;
            }
            value = args.at(++i);
        }
        // Inserting replaces an earlier value, so the last of a repeated option counts.
        options.values.insert(name, value);
    }
    return options;
}

// Builds the connection settings and checks that they fit together. The error text is written only
// when nothing is returned; the order of the checks decides which of several mistakes is reported.
std::optional<BrokerOptions> Broker(const Options &options, QString *error)
{
    if (!options.values.contains(QStringLiteral("broker"))) {
        *error = QStringLiteral("缺少 --broker mqtt://主机:端口");
        return std::nullopt;
    }
    auto broker = ParseBrokerUrl(options.values.value(QStringLiteral("broker")));
    if (!broker) {
        *error = BrokerUrlError(options.values.value(QStringLiteral("broker")));
        return std::nullopt;
    }
    broker->user = options.values.value(QStringLiteral("user"));
    QString passwordError;
    // Called without --password-file too, with an empty name: the help text gives an environment
    // variable for that case. Failure is told by the error text alone, so an empty password does
    // not end the command here.
    broker->password = ReadPassword(options.values.value(QStringLiteral("password-file")), &passwordError);
    if (!passwordError.isEmpty()) {
        *error = passwordError;
        return std::nullopt;
    }
    broker->caFile = options.values.value(QStringLiteral("cafile"));
    broker->certFile = options.values.value(QStringLiteral("cert"));
    broker->keyFile = options.values.value(QStringLiteral("key"));
    // The two are unequal exactly when one file is given and the other is not; both or neither
    // pass.
    if (broker->certFile.isEmpty() != broker->keyFile.isEmpty()) {
        *error = QStringLiteral("--cert 和 --key 要一起给出");
        return std::nullopt;
    }
    // The key needs no test of its own: after the check above it is present only together with the
    // certificate.
    if (!broker->tls && !(broker->caFile.isEmpty() && broker->certFile.isEmpty())) {
        *error = QStringLiteral("--cafile、--cert 和 --key 只用于 mqtts://");
        return std::nullopt;
    }
    if (broker->tls && broker->caFile.isEmpty()) {
        *error = QStringLiteral("mqtts:// 需要 --cafile 给出签发代理证书的 CA");
        return std::nullopt;
    }
    // A service has no terminal for OpenSSL to ask on: the passphrase comes
    // from a file, or the key is refused before any attempt.
    if (options.values.contains(QStringLiteral("key-passphrase-file"))) {
        // A passphrase file is of use only with a private key, so one given alone is reported as a
        // mistake instead of being ignored.
        if (broker->keyFile.isEmpty()) {
            *error = kKeyPassphraseWithoutKeyText;
            return std::nullopt;
        }
        QString passphraseError;
        broker->keyPassphrase =
            ReadKeyPassphrase(options.values.value(QStringLiteral("key-passphrase-file")), &passphraseError);
        if (!passphraseError.isEmpty()) {
            *error = passphraseError;
            return std::nullopt;
        }
    } else if (IsEncryptedKeyFile(broker->keyFile)) {
        *error = kKeyPassphraseNeededText.arg(broker->keyFile);
        return std::nullopt;
    }
    // From here on the certificate and key are both set or both empty, mqtts has a CA file, and a
    // key found to be encrypted came with a passphrase file.
    return broker;
}

// Prints to the error output and returns the status, so that a caller can report and leave in one
// statement.
int Usage(ctl::Console &console, const QString &error)
{
    console.err(error);
    return ctl::ExitUsage;
}

// What every broker command does first: its help when asked for, else the
// broker its options name. An exit status when the command ends there.
std::optional<int> HelpOrBroker(const Options &options, const QString &command, bool helpAsked,
                                ctl::Console &console, BrokerOptions *broker)
{
    // Help comes before the parse error, so agent --help --bogus still shows the help: the flag
    // was stored before parsing stopped. In agent --bogus --help parsing stops at the first
    // option, the help flag is never seen and the error is printed.
    if (helpAsked) {
        console.out(MqttCommandHelp(command));
        return ctl::ExitOk;
    }
    if (!options.error.isEmpty())
        return Usage(console, options.error);
    QString error;
    const auto named = Broker(options, &error);
    if (!named)
        return Usage(console, error);
    *broker = *named;
    // Once per command (for the agent, once at start, not at each reconnect).
    if (!broker->tls && !broker->password.isEmpty() && !IsLoopbackHost(broker->host))
        console.err(kPlainPasswordText.arg(broker->host));
    return std::nullopt;
}

int RunAgent(const QStringList &args, ctl::Console &console)
{
    // The last argument is false: the agent sends no command, so a stray word is an error.
    const Options options = Parse(args, kConnectionOptions + QStringList{QStringLiteral("site"), QStringLiteral("port"), QStringLiteral("baud"), QStringLiteral("home")},
                                  {QStringLiteral("dry-run"), QStringLiteral("help")}, false);
    BrokerOptions broker;
    if (const auto exit = HelpOrBroker(options, QStringLiteral("agent"), options.flags.contains(QStringLiteral("help")), console, &broker))
        return *exit;
    AgentOptions agentOptions;
    agentOptions.broker = broker;
    agentOptions.site = options.values.value(QStringLiteral("site"));
    // A missing --site arrives here as an empty name and goes through the same check as a badly
    // written one.
    if (!IsSiteName(agentOptions.site))
        return Usage(console, kSiteNameText.arg(agentOptions.site));
    agentOptions.line.port = options.values.value(QStringLiteral("port"));
    agentOptions.line.home = options.values.value(QStringLiteral("home"));
    agentOptions.line.dryRun = options.flags.contains(QStringLiteral("dry-run"));
    // Without --baud the default of the line options stands. The text is first turned into an
    // index of the known rates, so a rate outside that table is refused before the agent exists.
    if (options.values.contains(QStringLiteral("baud"))) {
        const auto index = ctl::BaudIndexOf(options.values.value(QStringLiteral("baud")));
        if (!index)
            return Usage(console, ctl::kBaudRatesText);
        agentOptions.line.baud = devlink::BaudRateForIndex(*index);
    }
    // Set before the SiteAgent is constructed, so that nothing in the agent can look up the
    // program folder too early.
    if (!agentOptions.line.home.isEmpty())
        platform::setProgramFolder(agentOptions.line.home);
    // The agent keeps a reference to the console through this function. The console belongs to the
    // caller and outlives the agent, which is local to this call.
    agentOptions.log = [&console](const QString &text) { console.err(text); };
    SiteAgent agent(agentOptions);
    // A stop request does not quit at once: the event loop goes on until the agent calls back from
    // stopWhenIdle, and only that callback ends exec below.
    platform::OnStopRequest(QCoreApplication::instance(),
                            [&agent] { agent.stopWhenIdle([] { QCoreApplication::quit(); }); });
    agent.start();
    // Blocks for the agent's whole life. The loop's own return value is dropped, so a requested
    // stop ends with the success status.
    QCoreApplication::exec();
    return ctl::ExitOk;
}

// Used twice: by the parser of publish, and by RunMqttCommandLine to tell which options before the
// word are publish's own. One list keeps a flag's meaning the same in both places.
const QStringList kPublishFlags = {QStringLiteral("all"), QStringLiteral("json"), QStringLiteral("help")};

// leading: the common options before "publish" that it does not take itself;
// they start the command it sends.
int RunPublishCommand(const QStringList &args, const QStringList &leading, ctl::Console &console)
{
    Options options = Parse(args, kConnectionOptions + QStringList{QStringLiteral("site"), QStringLiteral("wait"), QStringLiteral("expire")},
                            kPublishFlags, true);
    // The words before publish go in front. With --to 5 in leading and info in rest, the command
    // sent is --to 5 info. This has to come before the help test below, which asks whether there
    // is a command at all.
    options.rest = leading + options.rest;
    BrokerOptions broker;
    // --help shows the help of publish only when no command words were collected. Written after
    // the command's first word it is part of rest, and ParseArguments below deals with it.
    if (const auto exit = HelpOrBroker(options, QStringLiteral("publish"), options.flags.contains(QStringLiteral("help")) && options.rest.isEmpty(), console, &broker))
        return *exit;
    PublishRequest request;
    request.broker = broker;
    request.allSites = options.flags.contains(QStringLiteral("all"));
    request.site = options.values.value(QStringLiteral("site"));
    request.json = options.flags.contains(QStringLiteral("json"));
    // Equal means both were given or neither was; exactly one of them has to name the target.
    if (request.allSites == options.values.contains(QStringLiteral("site")))
        return Usage(console, QStringLiteral("--site NAME 和 --all 要选一个"));
    if (!request.allSites && !IsSiteName(request.site))
        return Usage(console, kSiteNameText.arg(request.site));
    if (options.values.contains(QStringLiteral("wait"))) {
        bool ok = false;
        const double seconds = options.values.value(QStringLiteral("wait")).toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
            return Usage(console, QStringLiteral("--wait 应为大于 0、不超过 86400 的秒数：%1").arg(options.values.value(QStringLiteral("wait"))));
        // 2.5 seconds become 2500. The upper limit gives 86400000 milliseconds, which fits an int.
        request.waitMs = int(std::lround(seconds * 1000));
    }
    // As with --wait, the default in PublishRequest stays when the option is absent.
    if (options.values.contains(QStringLiteral("expire"))) {
        const ExpiryParse expire = ParseExpiry(options.values.value(QStringLiteral("expire")));
        if (!expire.seconds)
            return Usage(console, expire.error);
        request.expireSeconds = *expire.seconds;
    }
    // The command is checked here as a local run would check it; the site
    // checks it again.
    if (options.rest.isEmpty())
        return Usage(console, QStringLiteral("缺少要发布的命令；captionctl publish --help"));
    // Comes before the full parse, so that an option a site does not accept is named as such, not
    // judged as part of a local command line.
    if (const QString refused = RefusedOption(options.rest); !refused.isEmpty())
        return Usage(console, kRefusedOptionText.arg(refused));
    // The parsed form serves to find mistakes and the files named; what travels is the list of
    // words itself, which the site parses anew.
    const ctl::ParseResult parsed = ctl::ParseArguments(options.rest);
    if (!parsed.invocation)
        return Usage(console, parsed.error);
    request.args = options.rest;
    // The operator's files are read here, within what the command takes,
    // and travel in the command: the site opens none of its own.
    for (const ctl::FileWord &file : ctl::FileWords(*parsed.invocation)) {
        // The first file that cannot be read ends the command before RunPublish is reached, so no
        // site receives a command with part of its files.
        ctl::FileRead read = ctl::ReadCommandFile(file.word, file.kind);
        if (!read.content) {
            console.err(read.message);
            return ctl::ExitRefused;
        }
        request.files.insert(file.word, *read.content);
    }
    return RunPublish(request, console);
}

int RunSitesCommand(const QStringList &args, ctl::Console &console)
{
    const Options options = Parse(args, kConnectionOptions, {QStringLiteral("json"), QStringLiteral("help")}, false);
    BrokerOptions broker;
    if (const auto exit = HelpOrBroker(options, QStringLiteral("sites"), options.flags.contains(QStringLiteral("help")), console, &broker))
        return *exit;
    return RunSites(broker, options.flags.contains(QStringLiteral("json")), console);
}

// Appended to the help of all three commands, after their own text.
const QString kConnectionHelp = QStringLiteral(
    "连接选项：\n"
    "  --broker URL        消息代理：mqtt://主机:端口（默认端口 1883）或 mqtts://主机:端口（默认 8883）\n"
    "  --user U            用户名\n"
    "  --password-file F   从文件 F 的第一行读取密码；不给出时读取环境变量 CAPTIONCTL_MQTT_PASSWORD\n"
    "  --cafile F          签发代理证书的 CA 证书（mqtts://）\n"
    "  --cert F --key F    客户端证书和私钥（可选，mqtts://）\n"
    "  --key-passphrase-file F  从文件 F 的第一行读取私钥的口令（私钥有口令保护时）\n"
    "用户名和密码不能写在 --broker 的 URL 里。\n");

} // namespace

// The match is exact and case-sensitive. RunMqttCommandLine relies on this test having been made:
// it treats any word other than agent and publish as sites.
bool IsMqttCommand(const QString &word)
{
    return word == QLatin1String("agent") || word == QLatin1String("publish") || word == QLatin1String("sites");
}

int RunMqttCommandLine(const QStringList &args, ctl::Console &console)
{
    // The common options before the word mean what they mean after it: the
    // agent's line, publish's --json, and for publish the start of the
    // command it sends (the line options refused there, as after the word).
    const ctl::CommandStart start = ctl::FindCommandWord(args);
    // A negative position is read as 0, and args.value gives an empty word when the list is
    // shorter, so no index goes out of range.
    const qsizetype at = qMax<qsizetype>(start.at, 0);
    const QString command = args.value(at);
    // The command word goes first because Parse skips the first entry.
    QStringList own{command};
    QStringList leading;
    for (const QStringList &option : start.options) {
        // Each entry holds the option and its value, if any; only the first word decides. For
        // publish, --json goes to its own options while any option outside kPublishFlags starts
        // the command to send. For agent and sites nothing is held back.
        if (command == QLatin1String("publish") && !kPublishFlags.contains(ctl::SplitOptionWord(option.first().mid(2)).name))
            leading += option;
        else
            own += option;
    }
    // The words after the command come last, so they win over the same option before it: with
    // --port COM1 in front of agent and --port COM2 behind it, COM2 is used.
    own += args.mid(at + 1);
    if (command == QLatin1String("agent"))
        return RunAgent(own, console);
    if (command == QLatin1String("publish"))
        return RunPublishCommand(own, leading, console);
    return RunSitesCommand(own, console);
}

QString MqttCommandHelp(const QString &command)
{
    if (command == QLatin1String("agent")) {
        // The arg call applies to this literal alone, before the texts are joined, so the
        // connection help and the example are not searched for placeholders. The size comes from
        // the constant that RunPublish checks against, which keeps the help true when the limit
        // changes.
        return QStringLiteral(
                   "用法：captionctl agent --broker URL --site NAME [--port P] [--baud N] [--home DIR] [--dry-run] [连接选项]\n\n"
                   "站点代理：连接消息代理，接收本站点（captionpub/v1/sites/NAME/cmd）和全部站点\n"
                   "（captionpub/v1/all/cmd）的命令，按到达顺序逐条在本站点的串口上执行，结果发布到\n"
                   "captionpub/v1/sites/NAME/result/ID，站点状态保留在 captionpub/v1/sites/NAME/status。\n"
                   "命令为 JSON：{\"id\": \"...\", \"args\": [\"--to\", \"5\", \"send\", \"scroll\", \"欢迎\"]}，args 与\n"
                   "captionctl 命令行相同，但不能含 --port、--baud、--home 和 --dry-run；命令不超过 %1 字节。\n"
                   "id 是结果主题的一级：1～128 个字符，不含 /、+、#、控制字符和非字符，也不能只是 -（没有可用\n"
                   "id 的命令的结果发布在 captionpub/v1/sites/NAME/result/-）。\n"
                   "执行过的 id 记在 savefiles/mqtt-ran-NAME.txt，重复送达时只重发上次的结果。\n\n")
                   .arg(kMaxPayloadBytes)
            + kConnectionHelp
            + QStringLiteral("\n例：captionctl agent --broker mqtts://mq.example.net --site branch-12 --user branch-12 \\\n"
                             "      --password-file /etc/captionpub/mqtt.pass --cafile /etc/captionpub/ca.crt --port COM1\n");
    }
    if (command == QLatin1String("publish")) {
        return QStringLiteral(
                   "用法：captionctl publish --broker URL (--site NAME | --all) [--wait S] [--expire T] [--json] [连接选项] 命令 [参数] [选项]\n\n"
                   "把命令发布给一个站点或全部在线站点（按保留的站点状态），等待各站点的结果（默认 30 秒），\n"
                   "每个站点输出一行：站点 退出状态 消息（数据行缩进在下面），没有结果时为“站点 - 没有应答”；\n"
                   "--json 时每个站点输出一行结果 JSON。全部成功时退出状态为 0，有站点失败或没有应答时为 5。\n"
                   "--expire T：命令的有效期（默认 24h；如 90s、30m、2h、1d 或秒数，最长 %1 天）。离线站点\n"
                   "过期前没有上线，消息代理就不再送达；站点过期后才执行到的命令不执行，结果为\n"
                   "“命令已过期（有效期至 …），未执行”（退出状态 3）。\n"
                   "publish 的选项写在命令之前。命令中的文件（--file、picture、slot N picture、font-library）\n"
                   "在这里读取，随命令送到站点；站点代理不读取站点电脑上的文件。命令连同文件不超过 %2 字节。\n\n")
                   .arg(kSessionExpirySeconds / 86400)
                   .arg(kMaxPayloadBytes)
            + kConnectionHelp
            + QStringLiteral("\n例：captionctl publish --broker mqtts://mq.example.net:8884 --cafile ca.crt --user desk --all \\\n"
                             "      send scroll \"今日通知\"\n"
                             "    captionctl publish --broker mqtts://mq.example.net:8884 --cafile ca.crt --user desk \\\n"
                             "      --site branch-12 --to 5 info\n");
    }
    // Reached for every word other than agent and publish, without a test for sites.
    return QStringLiteral(
               "用法：captionctl sites --broker URL [--json] [连接选项]\n\n"
               "按保留的站点状态列出站点，每个一行：站点 online|offline 串口 波特率 [上一条命令的 id 命令 退出状态 时间]。\n\n")
        + kConnectionHelp;
}

} // namespace mqtt

#pragma once
// A command that came over the broker: the JSON object
// {"id": "...", "args": ["--to", "5", "send", "scroll", "欢迎"],
// "expires": "2027-01-04T15:00:00Z"}, with "files": {"<word>": {"size": N,
// "base64": "..."}} for the files it names, checked, run through captionctl's
// own parser and runner, and its result as JSON.

#include "ctl/command_files.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace mqtt {

// A larger payload is answered with an error and not read. Room for the
// largest file a command carries, a 16 MiB picture (22369624 bytes in
// base64), and the rest of the command.
inline constexpr int kMaxPayloadBytes = 24 * 1024 * 1024;
static_assert(kMaxPayloadBytes > (ctl::kMaxPictureFileBytes + 2) / 3 * 4 + 64 * 1024);
// Ids are one topic level: at most this many characters.
inline constexpr int kMaxIdLength = 128;

struct CommandRequest {
    QString id;
    QStringList args;
    ctl::CommandFiles files;
    std::optional<QDateTime> expires;   // empty: no end (other tools)
};

struct PayloadCheck {
    std::optional<CommandRequest> request;   // empty when refused
    QString id;        // the id to answer under; empty when none was usable
    int status = 0;    // captionctl's exit status of the refusal
    QString message;
};

PayloadCheck CheckCommandPayload(const QByteArray &payload);
// The payload of a command, as the publisher sends it.
QByteArray CommandPayload(const QString &id, const QStringList &args, const ctl::CommandFiles &files,
                          const QString &expires = {});

// The line the agent drives; a command cannot choose another.
struct LineChoice {
    QString port;               // empty: the stored port
    std::optional<int> baud;    // empty: the stored rate
    QString home;
    bool dryRun = false;
};

// The option among args that only the agent chooses (port, rate, folder,
// dry run), "--port" etc.; empty when there is none.
QString RefusedOption(const QStringList &args);

struct CommandOutcome {
    QString command;          // "send", ...; empty when the words made none
    int status = 0;           // as captionctl exits
    QStringList messages;     // what captionctl says on standard error
    QStringList lines;        // what it prints on standard output
    int baud = 0;             // the line's rate when it ended; 0: no line set up
};

// Runs the words as `captionctl` would after the port options, on the line.
// A file it names is used only when the command carries it.
CommandOutcome RunCommandWords(const QStringList &args, const LineChoice &line,
                               const ctl::CommandFiles &files = {});

// The outcome of a refused payload.
CommandOutcome RefusedPayload(const PayloadCheck &check);

// {"id", "site", "command", "status", "ok", "messages", "lines"}; id null
// when the payload named none.
QJsonObject ResultJson(const QString &site, const QString &id, const CommandOutcome &outcome);

inline const QString kNotJsonText = QStringLiteral("命令不是 JSON 对象，未执行");
inline const QString kBadIdText =
    QStringLiteral("命令缺少可用的 id：应为 1～128 个字符的文字，不能只是 -，不含 /、+、#、控制字符和非字符");
inline const QString kBadArgsText = QStringLiteral("命令的 args 应为文字数组，未执行");
inline const QString kTooLargeText = QStringLiteral("命令超过 %1 字节，未执行");
inline const QString kBadFilesText =
    QStringLiteral("命令的 files 应为对象：每个文件为 {\"size\": 字节数, \"base64\": 内容}，未执行");
inline const QString kRefusedOptionText =
    QStringLiteral("命令中不能使用 %1：串口、波特率、程序文件夹和试运行由站点代理决定");

} // namespace mqtt

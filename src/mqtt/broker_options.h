#pragma once
// Where the broker is and how to log in: the --broker URL, user name,
// password (from a file or the environment, never from the command line),
// and the TLS files.

#include <QString>
#include <optional>

namespace mqtt {

struct BrokerOptions {
    QString host;
    int port = 1883;
    bool tls = false;
    QString user;
    QString password;
    QString caFile;
    QString certFile;
    QString keyFile;
    QString keyPassphrase;   // for an encrypted keyFile
};

// "mqtt://host:port" or "mqtts://host:port" (the port may be left out:
// 1883 and 8883). Nothing for anything else.
std::optional<BrokerOptions> ParseBrokerUrl(const QString &url);
// Why ParseBrokerUrl refused the URL, in words that never repeat what may
// be a password in it.
QString BrokerUrlError(const QString &url);

// The host is this machine itself: a password to it never crosses a wire.
bool IsLoopbackHost(const QString &host);

// The environment variable that may hold the password.
inline constexpr const char *kPasswordVariable = "CAPTIONCTL_MQTT_PASSWORD";

// The password: the first line of the file when one is named, otherwise the
// environment variable; empty when neither. *error says why a named file
// could not be read.
QString ReadPassword(const QString &passwordFile, QString *error);
// The first line of the file; *error says why it could not be read.
QString ReadKeyPassphrase(const QString &passphraseFile, QString *error);
// The PEM key file is protected by a passphrase (OpenSSL would ask for it
// on a terminal).
bool IsEncryptedKeyFile(const QString &keyFile);

inline const QString kBrokerUrlText =
    QStringLiteral("--broker 应为 mqtt://主机:端口 或 mqtts://主机:端口：%1");
inline const QString kPasswordFileText = QStringLiteral("无法读取密码文件：%1");
inline const QString kBrokerCredentialsText = QStringLiteral(
    "--broker 的 URL 中不能含用户名和密码：用户名用 --user 给出，密码用 --password-file 或环境变量 "
    "CAPTIONCTL_MQTT_PASSWORD 给出");
inline const QString kKeyPassphraseFileText = QStringLiteral("无法读取私钥口令文件：%1");
inline const QString kKeyPassphraseNeededText =
    QStringLiteral("私钥文件 %1 有口令保护：用 --key-passphrase-file 给出存放口令的文件");
inline const QString kKeyPassphraseWithoutKeyText = QStringLiteral("--key-passphrase-file 只和 --key 一起使用");
inline const QString kPlainPasswordText =
    QStringLiteral("警告：密码将经未加密的 mqtt:// 发送到 %1，网络上的人都能看到；请改用 mqtts://");

} // namespace mqtt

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
};

// "mqtt://host:port" or "mqtts://host:port" (the port may be left out:
// 1883 and 8883). Nothing for anything else.
std::optional<BrokerOptions> ParseBrokerUrl(const QString &url);

// The environment variable that may hold the password.
inline constexpr const char *kPasswordVariable = "CAPTIONCTL_MQTT_PASSWORD";

// The password: the first line of the file when one is named, otherwise the
// environment variable; empty when neither. *error says why a named file
// could not be read.
QString ReadPassword(const QString &passwordFile, QString *error);

inline const QString kBrokerUrlText =
    QStringLiteral("--broker 应为 mqtt://主机:端口 或 mqtts://主机:端口：%1");
inline const QString kPasswordFileText = QStringLiteral("无法读取密码文件：%1");

} // namespace mqtt

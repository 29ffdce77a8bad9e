/*
 * Turns a broker URL into host, port and TLS choice, and fetches the login password separately.
 * The two functions share no state; user name and certificate files are left for the caller to
 * fill in.
 */
#include "mqtt/broker_options.h"

#include <QFile>
#include <QUrl>

namespace mqtt {

std::optional<BrokerOptions> ParseBrokerUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A login inside the URL is refused too, as are a path other than "/", a query and a fragment.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery()
        || url.hasFragment())
        return std::nullopt;
    BrokerOptions options;
    if (url.scheme() == QLatin1String("mqtt")) {
        options.port = url.port(1883);
    } else if (url.scheme() == QLatin1String("mqtts")) {
        options.tls = true;
        options.port = url.port(8883);
    } else {
        return std::nullopt;
    }
    // Catches an explicit port 0, which QUrl accepts.
    if (options.port < 1 || options.port > 65535)
        return std::nullopt;
    options.host = url.host();
    return options;
}

QString ReadPassword(const QString &passwordFile, QString *error)
{
    if (passwordFile.isEmpty())
        return qEnvironmentVariable(kPasswordVariable);
    QFile file(passwordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = kPasswordFileText.arg(passwordFile);
        return {};
    }
    QByteArray line = file.readLine(4096);
    // Removes LF and CR LF endings alike; spaces stay part of the password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace mqtt

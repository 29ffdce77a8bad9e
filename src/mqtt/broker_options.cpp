#include "mqtt/broker_options.h"

#include <QFile>
#include <QHostAddress>
#include <QUrl>

namespace mqtt {

namespace {

std::optional<QString> FirstLineOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromUtf8(line);
    line.fill(' ');
    return text;
}

} // namespace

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

QString BrokerUrlError(const QString &url)
{
    // Whatever stands before an "@" may be a password, however malformed
    // the rest: the URL is not repeated then.
    if (url.contains(QLatin1Char('@')))
        return kBrokerCredentialsText;
    return kBrokerUrlText.arg(url);
}

bool IsLoopbackHost(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

QString ReadPassword(const QString &passwordFile, QString *error)
{
    if (passwordFile.isEmpty())
        return qEnvironmentVariable(kPasswordVariable);
    const auto line = FirstLineOf(passwordFile);
    if (!line)
        *error = kPasswordFileText.arg(passwordFile);
    return line.value_or(QString());
}

QString ReadKeyPassphrase(const QString &passphraseFile, QString *error)
{
    const auto line = FirstLineOf(passphraseFile);
    if (!line)
        *error = kKeyPassphraseFileText.arg(passphraseFile);
    return line.value_or(QString());
}

bool IsEncryptedKeyFile(const QString &keyFile)
{
    QFile file(keyFile);
    if (keyFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // PKCS #8 and the older PEM header of OpenSSL's own keys.
    const QByteArray head = file.read(64 * 1024);
    return head.contains("-----BEGIN ENCRYPTED PRIVATE KEY-----") || head.contains("Proc-Type: 4,ENCRYPTED");
}

} // namespace mqtt

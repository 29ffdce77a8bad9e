#pragma once
// A Mosquitto broker of the test's own, set up as the README's broker section
// says (its configuration and ACLs taken out of README.md by
// scripts/broker-config, only folders and ports changed): TLS listeners for
// the sites and for the desk on free ports, with a CA and server certificate
// made here, passwords, the ACLs, persistence in a temporary folder. Users:
// "desk" (publishes commands, reads results and status) on the desk's
// listener and the sites "a", "b" on the sites', each with the password
// "<user>-pw".

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace testing {

inline quint16 FreeLoopbackPort()
{
    // Port 0 makes the system choose an unused port. The server closes when it goes out of scope,
    // which frees the number for the broker to bind.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Runs a program to its end in the given folder, so relative file names in args land there. Blocks
// for up to 30 s; a program that can't start, times out or exits non-zero gives false, with its
// merged output in the warning.
inline bool RunTool(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAll().constData());
        return false;
    }
    return true;
}

class BrokerRig {
public:
    // Accounts: the README's set-up. Anonymous: one plain listener anyone may
    // use, for the fan-out test that measures the broker alone.
    enum Access { Accounts, Anonymous };
    explicit BrokerRig(Access access = Accounts) : access_(access)
    {
        const QString dir = dir_.path();
        sitesPort_ = FreeLoopbackPort();
        deskPort_ = access == Accounts ? FreeLoopbackPort() : sitesPort_;
        // What Debian's /etc/mosquitto/mosquitto.conf gives the README's file,
        // with this folder for persistence and the log on standard error.
        QByteArray conf = "user root\npersistence true\npersistence_location " + dir.toUtf8()
            + "/\nlog_type error\nlog_type warning\nlog_dest stderr\n";
        if (access == Anonymous) {
            conf += "allow_anonymous true\nlistener " + QByteArray::number(sitesPort_) + " 127.0.0.1\n";
            // Password files all the same, for the programs that read one:
            // the broker asks for none.
            ok_ = dir_.isValid() && WriteUsers(QStringLiteral("sites.passwd"), {QStringLiteral("a"), QStringLiteral("b")})
                && WriteUsers(QStringLiteral("desk.passwd"), {QStringLiteral("desk")});
        } else {
            conf += "include_dir " + path("conf.d").toUtf8() + "\n";
            // The README's ports: 8883 for the sites, 8884 for the desk.
            ok_ = dir_.isValid() && QDir().mkpath(path("certs")) && MakeCertificates()
                && RunTool(QStringLiteral(CAPTIONPUB_BROKER_CONFIG),
                           {QStringLiteral(CAPTIONPUB_README), dir, QStringLiteral("8883=%1").arg(sitesPort_),
                            QStringLiteral("8884=%1").arg(deskPort_)},
                           dir)
                && WriteUsers(QStringLiteral("sites.passwd"), {QStringLiteral("a"), QStringLiteral("b")})
                && WriteUsers(QStringLiteral("desk.passwd"), {QStringLiteral("desk")});
        }
        QFile file(path("mosquitto.conf"));
        ok_ = ok_ && file.open(QIODevice::WriteOnly) && file.write(conf) == conf.size();
        file.close();
        ok_ = ok_ && start();
    }
    ~BrokerRig() { stop(); }

    bool ok() const { return ok_; }
    // Where the account logs in: the desk's listener or the sites'.
    QString url(const QString &user = QStringLiteral("desk")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(access_ == Accounts ? "mqtts" : "mqtt").arg(port(user));
    }
    int port(const QString &user = QStringLiteral("desk")) const
    {
        return user == QLatin1String("desk") ? deskPort_ : sitesPort_;
    }
    // The CA that signed the broker's certificate.
    QString caFile() const { return path("certs/ca.crt"); }
    QString path(const QString &name) const { return QDir(dir_.path()).filePath(name); }
    // A file holding the user's password.
    QString passwordFile(const QString &user) const { return path(user + QStringLiteral(".pass")); }
    static QString password(const QString &user) { return user + QStringLiteral("-pw"); }

    // Starts the broker and waits until it takes connections.
    bool start()
    {
        // Its start-up warnings (run as root, the ACL's shared lines) are no news.
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral("/usr/sbin/mosquitto"), {QStringLiteral("-c"), path("mosquitto.conf")});
        if (!process_.waitForStarted(10000))
            return false;
        for (int i = 0; i < 200; ++i) {
            QTcpSocket sites;
            QTcpSocket desk;
            sites.connectToHost(QHostAddress::LocalHost, quint16(sitesPort_));
            desk.connectToHost(QHostAddress::LocalHost, quint16(deskPort_));
            if (sites.waitForConnected(100) && desk.waitForConnected(100))
                return true;
            if (process_.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(20);
        }
        return false;
    }
    // As a system stop does: the broker saves its sessions and messages.
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(10000);
    }

private:
    bool WriteUsers(const QString &file, const QStringList &users)
    {
        for (const QString &user : users) {
            QStringList args{QStringLiteral("-b")};
            if (!QFile::exists(path(file)))
                args << QStringLiteral("-c");
            args << path(file) << user << password(user);
            if (!RunTool(QStringLiteral("mosquitto_passwd"), args, dir_.path()))
                return false;
            QFile pass(passwordFile(user));
            if (!pass.open(QIODevice::WriteOnly) || pass.write(password(user).toUtf8() + "\n") < 0)
                return false;
        }
        return true;
    }
    bool MakeCertificates()
    {
        const QString dir = path("certs");
        QFile ext(path("certs/server.ext"));
        if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0)
            return false;
        ext.close();
        const QString openssl = QStringLiteral("openssl");
        return RunTool(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                                 "-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=captionpub test CA"}, dir)
            && RunTool(openssl, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                                 "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}, dir)
            && RunTool(openssl, {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                                 "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile", "server.ext"}, dir);
    }

    QTemporaryDir dir_;
    QProcess process_;
    Access access_ = Accounts;
    bool ok_ = false;
    int sitesPort_ = 0;
    int deskPort_ = 0;
};

} // namespace testing

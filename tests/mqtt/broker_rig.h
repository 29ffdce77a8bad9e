/*
 * Runs a real Mosquitto process for the length of a test, with everything it reads and saves kept
 * in one temporary folder. The constructor writes the password file, ACL and optional
 * certificates, picks the ports, writes the config that ties them together and starts the broker;
 * a failed step leaves ok() false, so a test checks that before it connects. After that, stop()
 * and start() may be called in turn to restart the broker on the same ports and saved state, and
 * the destructor stops it.
 */
#pragma once
// A Mosquitto broker of the test's own: a free loopback port (and one with
// TLS, on a CA and server certificate made here), users with passwords, an
// ACL that gives each site only its own topics, persistence in a temporary
// folder. Users: "desk" (publishes commands, reads results and status) and
// the sites "a", "b", each with the password "<user>-pw".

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
    // Anonymous leaves the password file and ACL out of the config, though both are still written.
    enum Access { Accounts, Anonymous };
    explicit BrokerRig(bool tls = false, Access access = Accounts) : tls_(tls)
    {
        const QString dir = dir_.path();
        ok_ = dir_.isValid() && WriteUsers() && WriteAcl() && (!tls_ || MakeCertificates());
        port_ = FreeLoopbackPort();
        tlsPort_ = tls_ ? FreeLoopbackPort() : 0;
        // "user root" matters when the tests run as root: Mosquitto would otherwise switch to an
        // unprivileged account, which can't enter the temporary folder.
        QByteArray conf = access == Anonymous
            ? QByteArray("per_listener_settings false\nallow_anonymous true\nuser root")
            : "per_listener_settings false\nallow_anonymous false\nuser root\n"
              "password_file " + path("passwd").toUtf8() + "\nacl_file " + path("acl").toUtf8();
        // An autosave interval of 0 means no periodic saves: the state reaches the disk when the
        // broker exits in order.
        conf += "\npersistence true\npersistence_location " + dir.toUtf8()
                          + "/\nautosave_interval 0\nlog_type error\nlog_type warning\nlog_dest stderr\n"
                            "listener " + QByteArray::number(port_) + " 127.0.0.1\n";
        if (tls_) {
            // Certificate options belong to the listener named before them, so they must follow
            // the TLS listener's line.
            conf += "listener " + QByteArray::number(tlsPort_) + " 127.0.0.1\ncafile " + path("ca.crt").toUtf8()
                + "\ncertfile " + path("server.crt").toUtf8() + "\nkeyfile " + path("server.key").toUtf8() + "\n";
        }
        QFile file(path("mosquitto.conf"));
        ok_ = ok_ && file.open(QIODevice::WriteOnly) && file.write(conf) == conf.size();
        // Closing flushes the buffered config, which must be on disk before the broker reads it.
        file.close();
        ok_ = ok_ && start();
    }
    ~BrokerRig() { stop(); }

    bool ok() const { return ok_; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(port_); }
    QString tlsUrl() const { return QStringLiteral("mqtts://127.0.0.1:%1").arg(tlsPort_); }
    int port() const { return port_; }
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
        // At most 200 tries of up to 100 ms plus a 20 ms pause, so 24 s at worst; a refused
        // connection returns sooner.
        for (int i = 0; i < 200; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(port_));
            if (socket.waitForConnected(100))
                return true;
            // A broker that has exited, say over a bad config, ends the wait early.
            if (process_.state() == QProcess::NotRunning)
                return false;
            // Unlike a plain sleep, this runs the event loop, which lets process_ notice that the
            // broker has exited.
            QTest::qWait(20);
        }
        return false;
    }
    // As a system stop does: the broker saves its sessions and messages.
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        // Sends SIGTERM, on which Mosquitto writes its persistence file; a kill would lose that
        // state.
        process_.terminate();
        process_.waitForFinished(10000);
    }

private:
    bool WriteUsers()
    {
        for (const QString user : {QStringLiteral("desk"), QStringLiteral("a"), QStringLiteral("b")}) {
            QStringList args{QStringLiteral("-b")};
            // -c creates the file and overwrites an existing one, so it goes with the first user
            // only; "a" and "b" are then appended.
            if (!QFile::exists(path("passwd")))
                args << QStringLiteral("-c");
            args << path("passwd") << user << password(user);
            if (!RunTool(QStringLiteral("mosquitto_passwd"), args, dir_.path()))
                return false;
            QFile pass(passwordFile(user));
            if (!pass.open(QIODevice::WriteOnly) || pass.write(password(user).toUtf8() + "\n") < 0)
                return false;
        }
        return true;
    }
    bool WriteAcl()
    {
        // Mosquitto puts the client's user name in place of %u: for "a" the first pattern becomes
        // captionpub/v1/sites/a/cmd.
        const QByteArray acl = "user desk\n"
                               "topic write captionpub/v1/sites/+/cmd\n"
                               "topic write captionpub/v1/all/cmd\n"
                               "topic read captionpub/v1/sites/+/result/#\n"
                               "topic read captionpub/v1/sites/+/status\n"
                               "\n"
                               "pattern read captionpub/v1/sites/%u/cmd\n"
                               "pattern read captionpub/v1/all/cmd\n"
                               "pattern write captionpub/v1/sites/%u/result/#\n"
                               "pattern readwrite captionpub/v1/sites/%u/status\n";
        QFile file(path("acl"));
        return file.open(QIODevice::WriteOnly) && file.write(acl) == acl.size();
    }
    bool MakeCertificates()
    {
        const QString dir = dir_.path();
        QFile ext(path("server.ext"));
        if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0)
            return false;
        // openssl opens this file below while ext is still in scope, so it has to be flushed by
        // now.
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
    bool tls_ = false;
    bool ok_ = false;
    int port_ = 0;
    int tlsPort_ = 0;
};

} // namespace testing

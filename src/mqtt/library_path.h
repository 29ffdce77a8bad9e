#pragma once
// A file's name as libmosquitto and OpenSSL open it (the CA, the client
// certificate and key of mqtts://).

#include <QByteArray>
#include <QString>

namespace mqtt {

// The bytes the library's fopen takes for path; empty when the system has no
// such bytes for it (Windows: a name outside the ANSI code page on a volume
// without short names).
QByteArray LibraryPath(const QString &path);

} // namespace mqtt

#include "mqtt/library_path.h"

#include <QDir>
#include <string>
#include <windows.h>

namespace mqtt {

namespace {

// The name in the ANSI code page, when it has every character of it.
QByteArray Ansi(const QString &name)
{
    const QByteArray bytes = name.toLocal8Bit();
    return QString::fromLocal8Bit(bytes) == name ? bytes : QByteArray();
}

} // namespace

QByteArray LibraryPath(const QString &path)
{
    // libmosquitto checks the file with the ANSI fopen; OpenSSL reads it by
    // the same bytes when they are no UTF-8.
    const QString native = QDir::toNativeSeparators(path);
    if (const QByteArray ansi = Ansi(native); !ansi.isEmpty() || native.isEmpty())
        return ansi;
    // A Chinese folder on a system with another code page: the short name.
    const std::wstring wide = native.toStdWString();
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0)
        return {};
    std::wstring shortName(size, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shortName.data(), size);
    if (length == 0 || length >= size)
        return {};
    shortName.resize(length);
    return Ansi(QString::fromStdWString(shortName));
}

} // namespace mqtt

/*
 * Gives the libraries a file's name as its UTF-8 bytes.
 */
#include "mqtt/library_path.h"

namespace mqtt {

QByteArray LibraryPath(const QString &path)
{
    return path.toUtf8();
}

} // namespace mqtt

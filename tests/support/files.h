#pragma once
// Files as bytes on disk, for tests that check exactly what was written or
// lay out a folder as an operator's machine has it.

#include <QByteArray>
#include <QString>

namespace testing {

// The file's bytes; "<missing>" when it cannot be read.
QByteArray fileBytes(const QString &folder, const QString &name);
// Writes the bytes, making the folder when needed; stops the test on failure.
void writeBytes(const QString &folder, const QString &name, const QByteArray &bytes);

} // namespace testing

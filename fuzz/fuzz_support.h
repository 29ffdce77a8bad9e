#pragma once
// Shared by the fuzz targets: a failed property stops the run with what was
// expected, so libFuzzer keeps the input; the fuzz input is cut into the
// values a target needs; a settings folder that is emptied for every input.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fuzzing {

[[noreturn]] void Fail(const char *file, int line, const char *what, const QString &detail = {});

// The input's next bytes as text files are read: GBK.
QString GbkText(FuzzedDataProvider &in, size_t maxBytes);
// The input's next bytes as lines, split at LF with CR LF removed.
QStringList Lines(FuzzedDataProvider &in, size_t maxBytes);
QByteArray Bytes(FuzzedDataProvider &in, size_t maxBytes);
QByteArray RemainingBytes(FuzzedDataProvider &in);

// A folder that lives as long as the run; Fresh() empties it.
class Folder {
public:
    static QString Fresh();
    static void Write(const QString &name, const QByteArray &bytes);
};

} // namespace fuzzing

#define FUZZ_CHECK(cond, ...)                                                 \
    do {                                                                      \
        if (!(cond))                                                          \
            ::fuzzing::Fail(__FILE__, __LINE__, #cond __VA_OPT__(, ) __VA_ARGS__); \
    } while (false)

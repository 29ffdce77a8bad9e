#pragma once
// The files a save loop rewrites over and over through the program's own
// writers, each alternating between two known contents: the settings folder's
// keyed setting, picture and text parameters and slot record, and the program
// folder's address book with its ticks.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace testing {

struct SaveLoopFolders {
    QString program;    // data.txt
    QString settings;   // savefiles/
};

// Writes every file in variant 0 or 1; false when a writer failed.
bool WriteSaveLoopVariant(const SaveLoopFolders &folders, int variant);

// What each file holds after WriteSaveLoopVariant, keyed "<folder>/<name>"
// with folder "program" or "settings".
QMap<QString, QByteArray> SaveLoopFiles(const SaveLoopFolders &folders);

} // namespace testing

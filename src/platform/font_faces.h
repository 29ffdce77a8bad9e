#pragma once
// The faces the program's own texts are drawn in, as this system names them.

#include <QStringList>

namespace platform {

// The Song-style face, best first: the Windows fonts (SimSun and friends) or
// the Linux ones of the same style. Qt takes the first installed one and
// falls back to any face with the characters when none is.
QStringList SongFaceFamilies();

} // namespace platform

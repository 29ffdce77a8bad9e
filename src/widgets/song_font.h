#pragma once
// The Song-style face at a size, as the splash and the status line draw
// their texts.

#include "platform/font_faces.h"

#include <QFont>

namespace widgets {

inline QFont SongFont(int pointSize, bool bold)
{
    QFont f;
    f.setFamilies(platform::SongFaceFamilies());
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

} // namespace widgets

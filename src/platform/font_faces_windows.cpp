#include "platform/font_faces.h"

namespace platform {

QStringList SongFaceFamilies()
{
    // The Chinese name first: it is the one older systems list.
    return {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
            QStringLiteral("新宋体"), QStringLiteral("SimSun-ExtB"), QStringLiteral("Microsoft YaHei"),
            QStringLiteral("微软雅黑"), QStringLiteral("SimHei")};
}

// Windows' fonts are read by the system, not by the program.
FontConfigurationReader::FontConfigurationReader() = default;

} // namespace platform

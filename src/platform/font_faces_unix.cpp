/*
 * Lists the families in order of preference without checking which are installed.
 */
#include "platform/font_faces.h"

namespace platform {

QStringList SongFaceFamilies()
{
    return {QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")};
}

} // namespace platform

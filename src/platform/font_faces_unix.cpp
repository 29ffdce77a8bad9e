#include "platform/font_faces.h"

#include <dlfcn.h>

namespace platform {

QStringList SongFaceFamilies()
{
    return {QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")};
}

FontConfigurationReader::FontConfigurationReader()
{
    // fontconfig's, as Qt's font database reads it. Qt has loaded the
    // library already; looked up rather than linked, it is the very one Qt
    // uses, and a Qt without it leaves nothing to do.
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) {
        started_ = true;
        thread_ = std::thread([init] { init(); });
    }
}

} // namespace platform

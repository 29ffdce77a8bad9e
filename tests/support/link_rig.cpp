#include "support/link_rig.h"

#include "platform/text_files.h"
#include "platform/gbk_codec.h"

namespace testing {

QString LinkRig::file(const QString &name) const
{
    const auto bytes = platform::readFileBytes(settings.folder(), name);
    return bytes ? platform::fromGbk(*bytes) : QStringLiteral("<missing>");
}

} // namespace testing

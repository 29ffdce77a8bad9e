/*
 * Parses in three narrowing steps, finite double, whole number, then int, and a refusal at one
 * step passes through the later ones.
 */
#include "platform/number_text.h"

#include <cmath>
#include <limits>

namespace platform {

std::optional<double> DecimalNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> WholeNumber(const QString &text)
{
    const auto v = DecimalNumber(text);
    // Checked before the cast, which would be undefined for a double beyond qint64.
    if (!v || std::fabs(*v) > 1e15)
        return std::nullopt;
    return qint64(std::nearbyint(*v));
}

std::optional<int> WholeInt(const QString &text)
{
    const auto v = WholeNumber(text);
    // Checked after rounding: "2147483647.4" passes as 2147483647, "2147483647.6" is refused.
    if (!v || *v > std::numeric_limits<int>::max() || *v < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(*v);
}

} // namespace platform

/*
 * Turns the model choice and the static picture parameters into text files and back. Each read
 * helper checks that its line exists and holds an acceptable number, and sets its out argument
 * only then, so a bad line leaves the caller's value alone. FormatStaticPictureParams and
 * ReadStaticPictureParams rely on the same line order: a field added or moved in one must be
 * changed in the other too.
 */
#include "settings/parameter_files.h"

#include "platform/number_text.h"

#include <QStringList>

namespace settings {

namespace {
const QString kModelFile = QStringLiteral("xinghao.txt");
const QString kPictureFile = QStringLiteral("jz_pic_cs.txt");

// An index line: a whole number within 0..count-1.
bool readIndex(const QStringList &lines, int i, int count, int &out)
{
    if (i >= lines.size())
        return false;
    const auto v = platform::WholeInt(lines[i]);
    // count is exclusive: with 17, a line "16" is accepted and "17" is refused.
    if (!v || *v < 0 || *v >= count)
        return false;
    out = *v;
    return true;
}

// The font list differs between machines: an index beyond this one's list
// chooses the first font, and the lines after it still count.
bool readFontIndex(const QStringList &lines, int i, int count, int &out)
{
    if (i >= lines.size())
        return false;
    const auto v = platform::WholeInt(lines[i]);
    if (!v || *v < 0)
        return false;
    // With 40 fonts here, a stored 55 becomes 0 and reading goes on; a negative number has already
    // stopped it.
    out = *v < count ? *v : 0;
    return true;
}

// For numbers kept as text: there is no range check, and the value is stored again in
// QString::number's plain form.
bool readNumberText(const QStringList &lines, int i, QString &out)
{
    if (i >= lines.size())
        return false;
    const auto v = platform::WholeInt(lines[i]);
    if (!v)
        return false;
    out = QString::number(*v);
    return true;
}
} // namespace

ModelChoice LoadModelChoice(const SettingsStore &store)
{
    ModelChoice choice;
    const auto line = store.readFirstLine(kModelFile);
    if (!line)
        return choice;
    const QString v = line->trimmed();
    choice.index = v == QLatin1String("0") ? 0 : v == QLatin1String("1") ? 1 : 2;
    choice.changed = choice.index != 1;
    // The default needs no write. A stored "7" gives index 2 and is rewritten as "2".
    if (choice.changed)
        store.writeFile(kModelFile, QString::number(choice.index));
    return choice;
}

QString FormatStaticPictureParams(const StaticPictureParams &p)
{
    return QStringList{p.dotSize,
                       QString::number(p.lineSpacing),
                       QString::number(p.font),
                       QString::number(p.verticalShift),
                       QString::number(p.height),
                       QString::number(p.bold),
                       p.horizontalOffset,
                       p.verticalOffset,
                       QString::number(p.background),
                       p.grey,
                       QString::number(p.colour)}
        .join(QStringLiteral("\r\n"));
}

bool WriteStaticPictureParams(const SettingsStore &store, const StaticPictureParams &p)
{
    return store.writeFile(kPictureFile, FormatStaticPictureParams(p));
}

StaticPictureParams ReadStaticPictureParams(const SettingsStore &store, StaticPictureParams p,
                                            int fontCount)
{
    const auto lines = store.readLines(kPictureFile);
    if (!lines)
        return p;
    // The && chain below does the stopping: if l[4] (height) is "70", the four fields before it
    // take the file's values, while height and the rest stay as passed in.
    const QStringList &l = *lines;
    // List sizes of the static picture panel: line spacing 17, vertical shift
    // 121, height 61, background 17, brightness and colour 10.
    readNumberText(l, 0, p.dotSize) && readIndex(l, 1, 17, p.lineSpacing)
        && readFontIndex(l, 2, fontCount, p.font) && readIndex(l, 3, 121, p.verticalShift)
        && readIndex(l, 4, 61, p.height) && readIndex(l, 5, 2, p.bold)
        && readNumberText(l, 6, p.horizontalOffset) && readNumberText(l, 7, p.verticalOffset)
        && readIndex(l, 8, 17, p.background) && readNumberText(l, 9, p.grey)
        && readIndex(l, 10, 10, p.colour);
    return p;
}

} // namespace settings

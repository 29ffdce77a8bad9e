/*
 * Turns the words of a captionctl command line into an Invocation or an error text, and builds the
 * help texts. One table, Specs(), drives both: ParseArguments looks the command up there to learn
 * which options and how many words it takes, and the help functions print the usage and help of
 * the same rows. Parsing goes once over the arguments to collect flags, values and words, then
 * converts the common settings such as baud rate and destination. The values of a command's own
 * options stay as text. FindCommandWord is a separate, lighter scan that only locates the command
 * behind the general options.
 */
#include "ctl/arguments.h"

#include "link/port_names.h"
#include "platform/number_text.h"

#include <QRegularExpression>

namespace ctl {

// Gives the list index rather than the rate, found by asking devlink::BaudRateForIndex for each of
// the indexes 0 to 7. A text that is no whole number and a number that is none of those rates both
// give nothing.
std::optional<int> BaudIndexOf(const QString &text)
{
    const auto rate = WholeArgument(text);
    // The test of rate belongs to the loop condition: without a number the body is not entered, so
    // *rate is not read from an empty optional.
    for (int i = 0; rate && i < 8; ++i) {
        if (devlink::BaudRateForIndex(i) == *rate)
            return i;
    }
    return std::nullopt;
}

namespace {

// One row of the command table. valued and flags hold names without the leading "--" and decide
// whether the parser takes the next argument as a value. minWords and maxWords are inclusive and
// count the words after the command: send has 1 and 2, so "send scroll Hello" passes, while "send
// scroll Hello world" has three words and needs quotes round the text.
struct CommandSpec {
    QString name;
    QStringList valued;    // options with a value
    QStringList flags;     // options without one
    int minWords = 0;
    int maxWords = 0;
    QString usage;
    QString help;          // what it does, its options, examples
};

// Shared by the picture and logo rows, so a name added here is accepted by both commands; their
// help texts are written separately and have to follow by hand.
const QStringList kDisplayOptions = {QStringLiteral("offset"), QStringLiteral("line"),
                                     QStringLiteral("brightness"), QStringLiteral("background"),
                                     QStringLiteral("grey"), QStringLiteral("time")};

// Takes the first list by value, so the append changes a copy and kDisplayOptions stays as it is
// for its other user.
QStringList Join(QStringList a, const QStringList &b)
{
    a.append(b);
    return a;
}

const QList<CommandSpec> &Specs()
{
    // Built once, on the first call, and constant from then on; FindSpec hands out pointers into
    // this list, which stay valid because it is never changed. Row order is also the order in
    // CommandNames and GeneralHelp.
    static const QList<CommandSpec> specs = {
        {QStringLiteral("send"),
         {QStringLiteral("close-after"), QStringLiteral("spacing"), QStringLiteral("offset"),
          QStringLiteral("line"), QStringLiteral("brightness"), QStringLiteral("background")},
         {QStringLiteral("small"), QStringLiteral("append"), QStringLiteral("boot")},
         1, 2,
         QStringLiteral("send scroll|static [TEXT|-] [选项]"),
         QStringLiteral(
             "发送字幕：scroll 为滚动字幕，static 为静止字幕。TEXT 为 - 时从标准输入读取（UTF-8），\n"
             "或用 --file F 读取文件（UTF-8 或 GBK）。\n"
             "  --small             小号字（默认大号字）\n"
             "  --append            追加发送（仅滚动字幕）\n"
             "  --boot              并保存为开机信息\n"
             "  --close-after S     S 秒后设备自动关闭字幕（0 为不关闭）\n"
             "  静止字幕的显示参数（默认为上次保存的参数）：\n"
             "  --spacing N         行距 0～16\n"
             "  --offset N          水平偏移 0～72\n"
             "  --line N            垂直位置（扫描线）\n"
             "  --brightness N      亮度 0（最亮）～3（最暗）\n"
             "  --background N      背景 0～6\n"
             "例：captionctl --port COM1 send scroll \"欢迎光临\"\n"
             "    echo 今日通知 | captionctl --to 5 send static - --close-after 60\n")},
        {QStringLiteral("params"),
         {QStringLiteral("repetitions"), QStringLiteral("brightness"), QStringLiteral("bar"),
          QStringLiteral("bar-above"), QStringLiteral("bar-below"), QStringLiteral("speed"),
          QStringLiteral("offset"), QStringLiteral("line"), QStringLiteral("pause")},
         {QStringLiteral("store"), QStringLiteral("list")},
         0, 0,
         QStringLiteral("params [选项]"),
         QStringLiteral(
             "设置滚动参数（未给出的取上次保存的值）。列表项可写列表中的文字或序号（从 0 起）。\n"
             "  --repetitions X     滚动次数      --brightness X   亮度\n"
             "  --bar X             背景条效果    --bar-above X    背景条上边高度\n"
             "  --bar-below X       背景条下边高度 --speed X       滚动速度\n"
             "  --offset X          水平偏移      --line N         滚动垂直位置\n"
             "  --pause S           循环间歇时间（秒）\n"
             "  --store             同时保存到 GDCS.txt\n"
             "  --list              列出各列表的项目，不发送\n"
             "例：captionctl params --speed 3 --repetitions 循环滚动 --store\n")},
        {QStringLiteral("picture"), kDisplayOptions, {}, 1, 1,
         QStringLiteral("picture FILE [显示参数]"),
         QStringLiteral(
             "下载静止图片（BMP、GIF、JPEG、ICO、PNG）。\n"
             "显示参数（默认为静止图文台标界面上次保存的值）：\n"
             "  --offset N          水平偏移 0～255\n"
             "  --line N            垂直位移 0～590\n"
             "  --brightness N      亮度/颜色，列表序号 0～9\n"
             "  --background N      背景，列表序号 0～16\n"
             "  --grey N            灰度调整 -650～650\n"
             "  --time S            显示时间（秒，0～60000）\n"
             "例：captionctl picture logo.bmp --line 40 --time 600\n")},
        {QStringLiteral("logo"),
         Join(kDisplayOptions, {QStringLiteral("font"), QStringLiteral("size"),
                                QStringLiteral("spacing"), QStringLiteral("shift"),
                                QStringLiteral("height")}),
         {QStringLiteral("no-bold"), QStringLiteral("vertical")},
         0, 1,
         QStringLiteral("logo [TEXT|-] [选项] [显示参数]"),
         QStringLiteral(
             "把文字转换成点阵后作为静止台标下载（字符下载）。\n"
             "  --font NAME         字体（默认为字体列表的第一项）\n"
             "  --size N            字符点阵 1～514（默认 32）\n"
             "  --spacing N         行距 0～16（默认 5）\n"
             "  --shift N           字符垂直调整 -60～60（默认 0）\n"
             "  --height N          增高 0～60（默认 0）\n"
             "  --no-bold           不用粗体\n"
             "  --vertical          文字纵排\n"
             "  显示参数同 picture 命令。\n"
             "例：captionctl logo \"新闻频道\" --size 48 --line 30\n")},
        {QStringLiteral("slot"),
         {QStringLiteral("font"), QStringLiteral("zoom"), QStringLiteral("shift")},
         {QStringLiteral("small"), QStringLiteral("bold"), QStringLiteral("no-show")},
         2, 3,
         QStringLiteral("slot N text [TEXT|-] | slot N picture FILE [选项]"),
         QStringLiteral(
             "下载滚动图文短信到保存位置 N（1～30）。\n"
             "  --small             小号字（32 点阵，默认大号 48 点阵）\n"
             "  --font NAME         字体    --bold  粗体\n"
             "  --zoom N            缩放 -20～20     --shift N  字符垂直调整 -20～20\n"
             "  --no-show           下载完毕不立即显示\n"
             "例：captionctl slot 7 text \"天气预报\" --small\n"
             "    captionctl slot 3 picture arrow.bmp\n")},
        {QStringLiteral("scan"), {}, {}, 0, 1,
         QStringLiteral("scan [地址范围]"),
         QStringLiteral(
             "扫描连接的设备。地址范围如 1-20,37；不给出时扫描地址簿中选中的地址。\n"
             "每个地址输出一行：地址 connected 或 地址 missing。\n"
             "例：captionctl --port COM1 scan 1-10\n")},
        {QStringLiteral("readback"), {QStringLiteral("channel")}, {}, 0, 0,
         QStringLiteral("readback [--channel 0|1]"),
         QStringLiteral(
             "读出设备2路参数：逐个波特率询问线上唯一一台设备的地址码和版本号，找到的波特率保存为\n"
             "BTL。线上只能连接一台设备，需要 --yes 确认。结果与窗口显示的文字相同。\n"
             "  --channel N         只读出第 N 路（0 或 1）\n"
             "例：captionctl --port COM1 readback --yes\n")},
        {QStringLiteral("info"), {}, {}, 0, 0,
         QStringLiteral("info --to N"),
         QStringLiteral(
             "读出地址 N 的设备当前的字幕信息（滚动字幕及全部显示参数），以窗口中的文字输出。\n"
             "例：captionctl --port COM1 --to 5 info\n")},
        {QStringLiteral("glyph"), {}, {}, 0, 0,
         QStringLiteral("glyph --to N"),
         QStringLiteral(
             "读出地址 N 的设备的静止字幕（文字或图片）。\n"
             "例：captionctl --port COM1 --to 5 glyph\n")},
        {QStringLiteral("reset"), {QStringLiteral("baud-to")}, {QStringLiteral("delete")}, 0, 0,
         QStringLiteral("reset [--delete] [--baud-to RATE]"),
         QStringLiteral(
             "恢复出厂：--delete 删除开机字幕；--baud-to RATE 在全部八种波特率下把设备改为 RATE，\n"
             "本机随后也改用 RATE 并保存。至少选一项；需要 --yes 确认。\n"
             "例：captionctl --port COM1 reset --delete --baud-to 9600 --yes\n")},
        {QStringLiteral("address"), {}, {}, 1, 1,
         QStringLiteral("address N"),
         QStringLiteral(
             "向线上唯一一台设备写入地址码 N（0～62），设备的4路地址为 N×4+通道号。需要 --yes 确认。\n"
             "例：captionctl --port COM1 address 5 --yes\n")},
        {QStringLiteral("font-library"), {}, {QStringLiteral("erase-only"), QStringLiteral("blocks-only")}, 1, 1,
         QStringLiteral("font-library FILE [--erase-only|--blocks-only]"),
         QStringLiteral(
             "下载字库：先擦除全部设备的字库，再分51块下载字库文件（至少208896字节；\n"
             "更长的文件只发送前51块，其余部分不发送）。每台设备都会应答，输出中给出收到的应答个数。\n"
             "  --erase-only        只擦除      --blocks-only  只下载（已擦除时）\n"
             "例：captionctl --port COM1 font-library hzk.bin\n")},
        {QStringLiteral("display"), {}, {QStringLiteral("save")}, 1, 2,
         QStringLiteral("display FUNCTION | display boot SET [--save] | display video K"),
         QStringLiteral(
             "显示功能：\n"
             "  cancel-pause        取消间歇滚动         resume-pause   恢复间歇滚动\n"
             "  static-off          关闭静止字幕         static-on      打开静止字幕\n"
             "  scroll-on           打开滚动             scroll-off     关滚动及其间歇功能\n"
             "  endless             不停滚动\n"
             "开机字幕显示项目：display boot all-off|scroll-only|static-only|all-on [--save]\n"
             "视频背景与描边：display video K（K 为 0～10：外屏、内黑、内蓝、内红、内品红、内绿、\n"
             "  内青、内黄、内白、不描边、描边）\n"
             "例：captionctl --queue 3,7 display cancel-pause\n")},
        {QStringLiteral("captions"), {}, {}, 1, 1,
         QStringLiteral("captions off|on"),
         QStringLiteral("关闭字幕（off）或恢复字幕（on）。\n例：captionctl captions off\n")},
        {QStringLiteral("restart"), {}, {}, 0, 0,
         QStringLiteral("restart"),
         QStringLiteral("设备重启。\n例：captionctl --to 5 restart\n")},
        {QStringLiteral("baud"), {}, {}, 1, 1,
         QStringLiteral("baud RATE"),
         QStringLiteral(
             "修改全部设备的通信波特率（1200、2400、4800、9600、19200、38400、57600、115200），\n"
             "然后本机也改用该波特率并保存。只能在有线通信时使用，需要 --yes 确认。\n"
             "例：captionctl baud 9600 --yes\n")},
    };
    return specs;
}

// The name must match exactly, case included; null means there is no such command, and the callers
// test for that.
const CommandSpec *FindSpec(const QString &name)
{
    for (const CommandSpec &spec : Specs()) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}

// The general options, accepted before or after the command word. Both ParseArguments and
// FindCommandWord read these two lists, so an option with a value must stand in this one and not
// among the flags, or its value would be taken for the command.
const QStringList kGlobalValued = {QStringLiteral("port"), QStringLiteral("baud"),
                                   QStringLiteral("home"), QStringLiteral("to"),
                                   QStringLiteral("queue"), QStringLiteral("file")};
const QStringList kGlobalFlags = {QStringLiteral("queue-book"), QStringLiteral("dry-run"),
                                  QStringLiteral("json"), QStringLiteral("yes"),
                                  QStringLiteral("help"), QStringLiteral("trace")};

QString Refuse(const QString &text)
{
    return text;
}

} // namespace

// The pattern lets through an optional sign and digits with white space around them, so "+5" and "
// 12 " pass to WholeInt while "", "3.5" and "0x10" are refused here. Negative numbers pass too:
// the range is for the caller to check.
std::optional<int> WholeArgument(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return platform::WholeInt(text);
}

namespace {

} // namespace

// Accepts single addresses and ranges separated by commas, and refuses the whole text when one
// part is bad. The result keeps the order typed, each address once: "7,3-5,4" gives 7, 3, 4, 5. An
// empty text or a trailing comma yields an empty part and is refused.
std::optional<QList<int>> ParseAddressList(const QString &text, int highest)
{
    QList<int> addresses;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &rawPart : parts) {
        const QString part = rawPart.trimmed();
        const QStringList ends = part.split(QLatin1Char('-'));
        // More than two ends means a second dash, as in "1-2-3". A leading dash as in "-3" gives
        // an empty first end instead, which WholeArgument refuses below.
        if (ends.size() > 2 || part.isEmpty())
            return std::nullopt;
        // A part without a dash splits into one piece, so first() and last() are the same text and
        // "5" is handled as the range 5 to 5.
        const auto from = WholeArgument(ends.first());
        const auto to = WholeArgument(ends.last());
        if (!from || !to || *from < 0 || *to > highest || *from > *to)
            return std::nullopt;
        for (int a = *from; a <= *to; ++a) {
            // Overlapping ranges and repeated addresses are dropped here, so the first place an
            // address was named decides its position.
            if (!addresses.contains(a))
                addresses.append(a);
        }
    }
    if (addresses.isEmpty())
        return std::nullopt;
    return addresses;
}

// Expects the word without its leading "--" and splits at the first "=", so "file=a=b" gives the
// name "file" and the value "a=b". The third field tells "port=", an empty value given on purpose,
// from "port", whose value is still to come.
OptionWord SplitOptionWord(const QString &word)
{
    const int eq = word.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {word, QString(), false};
    return {word.left(eq), word.mid(eq + 1), true};
}

// Finds the command's position without looking it up in Specs(), so a word that is not in the
// table is found as well. Each general option passed on the way is kept as its own list, together
// with its value: for "--port COM1 send" the position is 2 and the options hold one entry,
// "--port" and "COM1".
CommandStart FindCommandWord(const QStringList &args)
{
    CommandStart start;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            start.at = i;
            return start;
        }
        const OptionWord option = SplitOptionWord(arg.mid(2));
        // A flag written with "=", such as "--json=1", matches none of the branches and ends the
        // scan.
        if (kGlobalFlags.contains(option.name) && !option.inlineValue) {
            start.options.append({arg});
        } else if (kGlobalValued.contains(option.name) && option.inlineValue) {
            start.options.append({arg});
        } else if (kGlobalValued.contains(option.name) && i + 1 < args.size()) {
            start.options.append({arg, args.at(i + 1)});
            // Steps over the value, which would otherwise be taken for the command word on the
            // next turn.
            ++i;
        } else {
            break;   // "--", an unknown option, a value missing
        }
    }
    // Reached when the scan stopped early or ran out of arguments; the options gathered so far are
    // dropped and a default CommandStart is returned.
    return {};
}

// The result holds either an Invocation or an error text, and the first problem found ends the
// parse. Syntax is settled in the loop, then help, the command and its word count, and last the
// values of the general options.
ParseResult ParseArguments(const QStringList &args)
{
    Invocation inv;
    const CommandSpec *spec = nullptr;
    bool wordsOnly = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Only the first "--" is a separator; after it everything is a plain word, so a text that
        // begins with two dashes can be sent. The first word after it still becomes the command if
        // none was given yet.
        if (!wordsOnly && arg == QStringLiteral("--")) {
            wordsOnly = true;
            continue;
        }
        if (!wordsOnly && arg.startsWith(QStringLiteral("--"))) {
            auto [name, value, inlineValue] = SplitOptionWord(arg.mid(2));
            // A command's own options are known only once its word has been read, so "send
            // --small" is accepted and "--small send" is refused as an unknown option. General
            // options do not depend on spec.
            const bool valued = kGlobalValued.contains(name) || (spec && spec->valued.contains(name));
            const bool flag = kGlobalFlags.contains(name) || (spec && spec->flags.contains(name));
            if (!valued && !flag)
                return {std::nullopt, Refuse(QStringLiteral("未知的选项：--%1").arg(name))};
            if (flag) {
                if (inlineValue)
                    return {std::nullopt, QStringLiteral("选项 --%1 不带参数").arg(name)};
                inv.flags.insert(name);
                continue;
            }
            // The next argument is taken whatever it looks like, so "--shift -5" works. With
            // "--file=" the empty value counts as given and the next argument is left alone.
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    return {std::nullopt, QStringLiteral("选项 --%1 缺少参数").arg(name)};
                value = args.at(++i);
            }
            inv.values.insert(name, value);
            continue;
        }
        // The first plain word is the command; later ones are its words, even when they spell a
        // command name. A lone "-" does not start with two dashes and so arrives here as a word.
        if (!spec) {
            spec = FindSpec(arg);
            if (!spec)
                return {std::nullopt, QStringLiteral("未知的命令：%1").arg(arg)};
            inv.command = arg;
            continue;
        }
        inv.words.append(arg);
    }

    inv.help = inv.flags.contains(QStringLiteral("help"));
    inv.dryRun = inv.flags.contains(QStringLiteral("dry-run"));
    inv.json = inv.flags.contains(QStringLiteral("json"));
    inv.yes = inv.flags.contains(QStringLiteral("yes"));
    inv.trace = inv.flags.contains(QStringLiteral("trace"));
    // Returns before the checks below, so "send --help" works without the words send requires. The
    // port, baud and destination fields are not filled in then, and the command may be empty.
    if (inv.help)
        return {inv, {}};
    if (!spec)
        return {std::nullopt, QStringLiteral("缺少命令；captionctl --help 列出全部命令")};
    if (inv.words.size() < spec->minWords || inv.words.size() > spec->maxWords)
        return {std::nullopt, QStringLiteral("用法：captionctl %1").arg(spec->usage)};

    inv.port = inv.value(QStringLiteral("port"));
    inv.home = inv.value(QStringLiteral("home"));
    if (inv.has(QStringLiteral("baud"))) {
        const auto index = BaudIndexOf(inv.value(QStringLiteral("baud")));
        if (!index)
            return {std::nullopt, kBaudRatesText};
        inv.baud = devlink::BaudRateForIndex(*index);
    }
    // Counts the kinds of destination given, not addresses: "--queue 3,7,200" counts as one. When
    // it stays 0, inv.destination keeps the default of Invocation.
    int destinations = 0;
    if (inv.has(QStringLiteral("to"))) {
        ++destinations;
        const auto address = WholeArgument(inv.value(QStringLiteral("to")));
        // A single address may go up to 255, while the queue below is held to the default limit of
        // ParseAddressList.
        if (!address || *address < 0 || *address > 255)
            return {std::nullopt, QStringLiteral("地址必须为 0～255 之间的整数：%1")
                                      .arg(inv.value(QStringLiteral("to")))};
        inv.destination = Destination::OneAddress;
        inv.address = *address;
    }
    if (inv.has(QStringLiteral("queue"))) {
        ++destinations;
        const auto queue = ParseAddressList(inv.value(QStringLiteral("queue")));
        if (!queue)
            return {std::nullopt, QStringLiteral("地址队列必须是 0～254 之间的地址，如 3,7,200 或 1-20：%1")
                                      .arg(inv.value(QStringLiteral("queue")))};
        inv.destination = Destination::Queue;
        inv.queue = *queue;
    }
    if (inv.flag(QStringLiteral("queue-book"))) {
        ++destinations;
        inv.destination = Destination::QueueBook;
    }
    // Checked after all three were read, so a bad address is reported before the conflict. A later
    // kind has overwritten inv.destination by now, which does no harm because inv is discarded
    // here.
    if (destinations > 1)
        return {std::nullopt, QStringLiteral("--to、--queue 和 --queue-book 只能选一个")};
    return {inv, {}};
}

QStringList CommandNames()
{
    QStringList names;
    for (const CommandSpec &spec : Specs())
        names.append(spec.name);
    return names;
}

// The command lines come from the usage strings of Specs(), so a new row appears by itself; the
// general options and exit codes are fixed text to be kept in step by hand.
QString GeneralHelp()
{
    QString text = QStringLiteral(
        "captionctl：在命令行上操作视频字幕机（与 captionpub 相同的命令与检查）。\n\n"
        "用法：captionctl [通用选项] 命令 [参数] [选项]\n\n"
        "命令：\n");
    for (const CommandSpec &spec : Specs())
        text += QStringLiteral("  %1\n").arg(spec.usage);
    // These three have no row in Specs(), so the loop above does not print them and CommandHelp
    // gives an empty text for their names.
    text += QStringLiteral(
        "\n经消息代理（MQTT）操作多个站点（各自的帮助见 captionctl agent|publish|sites --help）：\n"
        "  agent --broker URL --site NAME           站点代理：执行发给本站点的命令\n"
        "  publish --broker URL (--site NAME | --all) 命令 [参数] [选项]\n"
        "  sites --broker URL                       列出站点及其状态\n");
    text += QStringLiteral(
        "\n通用选项：\n"
        "  --port P            串口：COM1（按 savefiles/PORTS.TXT 或系统串口解析）、/dev/ttyUSB0、\n"
        "                      tcp://主机:端口；默认为保存的串口（COM.TXT）\n"
        "  --baud N            波特率；默认为保存的波特率（BTL.TXT）\n"
        "  --home DIR          程序文件夹（设置在 DIR/savefiles）；默认与 captionpub 相同\n"
        "  --to N              发送到地址 N（默认广播）\n"
        "  --queue 3,7,200     按地址队列发送\n"
        "  --queue-book        按地址簿中选中的地址发送\n"
        "  --file F            从文件读取文字（UTF-8 或 GBK）\n"
        "  --dry-run           只列出将要发送的命令帧（十六进制与说明），不打开串口\n"
        "  --json              以 JSON 输出结果\n"
        "  --yes               对需要确认的操作回答“是”\n"
        "  --trace             把通信记录（每个发出的命令帧、收到或没等到的应答）逐行写到标准错误\n"
        "  --help              帮助；captionctl 命令 --help 显示该命令的帮助\n"
        "  --version           显示版本号\n\n"
        "退出状态：\n"
        "  0  成功\n"
        "  2  命令行有误（未知的命令或选项、缺少参数、参数超出范围）\n"
        "  3  输入被拒绝（文字太长、文件不存在、图片太大……），或需要 --yes 确认\n"
        "  4  串口故障（串口不存在、被占用、连接中断、网络连接被拒绝）\n"
        "  5  设备没有应答\n\n"
        "例：\n"
        "  captionctl --port COM1 send scroll \"欢迎光临\"\n"
        "  captionctl --port tcp://192.0.2.10:4001 --queue 3,7 send static - < notice.txt\n"
        "  captionctl --dry-run --to 5 display endless\n");
    return text;
}

// An unknown command gives an empty string, which the caller can tell from real help because that
// always has the usage line.
QString CommandHelp(const QString &command)
{
    const CommandSpec *spec = FindSpec(command);
    if (!spec)
        return {};
    // Both texts go into one arg call, which fills the two places in a single pass; with chained
    // calls a "%2" inside the usage string would be replaced as well.
    return QStringLiteral("用法：captionctl [通用选项] %1\n\n%2\n通用选项见 captionctl --help。\n")
        .arg(spec->usage, spec->help);
}

} // namespace ctl

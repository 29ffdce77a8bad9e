/*
 * Runs one parsed command line against the caption devices and turns the result into an exit
 * status. RunCommand answers help itself and otherwise builds a Runner, whose setUp opens the
 * settings, picks port and baud rate and chooses a real or a dry-run port factory. run then hands
 * over to one handler for the command, and finish prints the dry run's frames or the JSON object.
 * The handlers reach the devices through the shared ctx_, so setUp must have succeeded before one
 * of them runs. A refusal travels as a Stop, which stop prints and turns into the exit status.
 */
#include "ctl/commands.h"

#include "captions/caption_memory.h"
#include "captions/caption_send.h"
#include "captions/scroll_parameters.h"
#include "captions/send_mode.h"
#include "captions/static_options.h"
#include "ctl/command_files.h"
#include "ctl/dry_run.h"
#include "devices/address_book_files.h"
#include "devices/address_writing.h"
#include "devices/caption_info.h"
#include "devices/factory_reset.h"
#include "devices/font_library.h"
#include "devices/readback.h"
#include "devices/device_scan.h"
#include "devices/other_functions.h"
#include "link/device_link.h"
#include "link/port_names.h"
#include "link/traffic_log.h"
#include "link/traffic_log_file.h"
#include "operation/link_choices.h"
#include "operation/operation_context.h"
#include "operation/port_faults.h"
#include "pictures/picture_download.h"
#include "pictures/picture_lists.h"
#include "pictures/picture_text.h"
#include "pictures/static_characters.h"
#include "pictures/static_display.h"
#include "platform/clock.h"
#include "platform/gbk_codec.h"
#include "platform/number_text.h"
#include "platform/program_paths.h"
#include "settings/parameter_files.h"
#include "settings/settings_store.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

namespace ctl {

namespace {

// A refusal of the command line or of the input before any operation runs.
struct Stop {
    // ExitOk here means nothing was refused. picture and logo rely on it after displayParameters,
    // which returns its texts in either case.
    int status = ExitOk;
    QString message;
};

// Serves a single command. The invocation, the console and the input reader are held by reference
// and must outlive it. Members are destroyed in reverse order of declaration, so ctx_ and link_ go
// before the settings, ports and clock they were built on; keep that order when adding members.
class Runner {
public:
    Runner(const Invocation &inv, Console &console, const InputReader &readInput, const CommandFiles *received)
        : inv_(inv), console_(console), readInput_(readInput), received_(received), dialogs_(console, inv.yes),
          prompts_(console)
    {
    }

    int run();
    // Zero when setUp refused before it made a link.
    int lineBaud() const { return link_ ? link_->baudRate() : 0; }

private:
    std::optional<Stop> setUp();
    int outcome(bool done) const;
    int finish(int status);

    int send();
    int params();
    int picture();
    int logo();
    int slot();
    int scan();
    int display();
    int captions();
    int restart();
    int baud();
    int readback();
    int info();
    int glyph();
    int reset();
    int address();
    int fontLibrary();
    std::optional<int> targetAddress(Stop *stop) const;

    // The text of a command: the word (or "-" for standard input), or --file.
    std::optional<QString> text(int wordIndex, Stop *stop);
    // The value of --option as a whole number from low to high, both included. On nothing, stop
    // holds the message.
    std::optional<int> number(const QString &option, int low, int high, Stop *stop) const;
    // Lays the command's options over the stored values. Texts come back even after a refusal, so
    // the caller has to look at the status in stop before using them.
    pictures::DisplayParameterTexts displayParameters(const settings::StaticPictureParams &stored,
                                                      Stop *stop) const;
    // A file the command names: read here, or carried by a received command.
    std::optional<FileContent> file(const QString &word, FileKind kind, Stop *stop) const;
    // Translates the parsed destination into the form the operations take; the address book is
    // read at the time of the call.
    devlink::DestinationChoice destination() const;
    int stop(const Stop &s);
    // Turns the outcome of a switching operation into an exit status and reports success.
    int switched(devices::SwitchOutcome outcome);

    const Invocation &inv_;
    Console &console_;
    const InputReader &readInput_;
    // Null when files are read from this computer. An empty map is not the same: it marks a
    // received command that carried no files.
    const CommandFiles *received_;
    ConsoleDialogs dialogs_;
    ConsolePrompts prompts_;
    std::unique_ptr<platform::Clock> clock_;
    std::unique_ptr<devlink::PortFactory> ports_;
    // Borrowed from ports_, which owns the factory. It is set only in a dry run, so the handlers
    // also use it as the mark of one.
    DryRunPortFactory *dryRun_ = nullptr;
    std::unique_ptr<settings::SettingsStore> settings_;
    std::unique_ptr<devlink::DeviceLink> link_;
    std::unique_ptr<operation::OperationContext> ctx_;
    QString programFolder_;
    // Fields a handler wants in the JSON output. finish adds command, ok, status and messages to a
    // copy, and a field of the same name set here would be replaced.
    QJsonObject json_;
};

const QString kEraseOnlyNextText = QStringLiteral("请接着用 font-library FILE --blocks-only 下载字库文件。");

// Every device acknowledges every block: how many 55s the blocks got.
QString BlockAcknowledgementsText(int fewest, int most)
{
    // With 2 and 2 the text names one number, with 2 and 3 it names the range.
    if (fewest == most)
        return QStringLiteral("51块都收到了应答：每块%1个。").arg(fewest);
    return QStringLiteral("51块都收到了应答：每块%1～%2个。").arg(fewest).arg(most);
}
const QString kFontMissingText = QStringLiteral("字体未安装：%1");
const QString kPortListClosedText = QStringLiteral("串口关闭，先选择串口");
const QString kNoScanAddressesText =
    QStringLiteral("没有要扫描的地址：请给出地址范围，或在地址簿中选中设备地址");

// Reads a list index from the first line of a settings file. A missing line, text that is no whole
// number and a number outside 0 to max all give nothing, so the caller's value_or decides the
// default.
std::optional<int> StoredIndex(const settings::SettingsStore &store, const QString &file, int max)
{
    if (const auto line = store.readFirstLine(file)) {
        if (const auto v = platform::WholeInt(*line); v && *v >= 0 && *v <= max)
            return *v;
    }
    return std::nullopt;
}

// Accepts an item's text or its index, and the text wins. In a list of 3, 2, 1 the value "1" is
// the third item, index 2, while "0" matches no text and is taken as index 0.
std::optional<int> ListIndex(const QStringList &items, const QString &value)
{
    const int found = int(items.indexOf(value));
    if (found >= 0)
        return found;
    if (const auto index = WholeArgument(value); index && *index >= 0 && *index < items.size())
        return *index;
    return std::nullopt;
}

} // namespace

// Decodes caption text as UTF-8, or as GBK when the bytes are not valid UTF-8, and brings its line
// ends to one form. "A", LF, "B", CR LF, LF becomes "A", CR LF, "B": the inner line end is
// rewritten and those at the end are dropped.
QString TextFromBytes(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error at once; otherwise the
    // decoder would hold it back for a next call and the GBK fallback would not be tried.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = platform::fromGbk(bytes);
    // A byte-order mark still in the text would otherwise count as its first character.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The pair has to be replaced before the single CR; the other way round each CR LF would turn
    // into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Text made of line ends alone becomes empty here.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Prepares everything the handlers use: folders, settings, port, baud rate, clock, link and
// context. It returns a Stop when the port choice is refused, and link_ and ctx_ are still null
// then.
std::optional<Stop> Runner::setUp()
{
    // Set before the folders are asked for, because the settings store is built on the folder
    // given at that moment.
    if (!inv_.home.isEmpty())
        platform::setProgramFolder(inv_.home);
    programFolder_ = platform::programFolder();
    settings_ = std::make_unique<settings::SettingsStore>(platform::settingsFolder());

    QString port = inv_.port;
    int comNumber = 1;
    if (port.isEmpty()) {
        // The stored number is 1 to 12 for COM1 to COM12, and 0 for a closed port. A missing or
        // invalid line counts as 1, but a stored 0 is a choice and refuses the command.
        const int stored = StoredIndex(*settings_, operation::kPortFile, 12).value_or(1);
        if (stored == 0)
            return Stop{ExitPortFault, kPortListClosedText};
        comNumber = stored;
    } else {
        static const QRegularExpression com(QStringLiteral("^COM(\\d+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
        const auto match = com.match(port);
        if (match.hasMatch()) {
            // toInt gives 0 when the digits do not fit an int, so a very long number is caught by
            // the range check too.
            const int n = match.captured(1).toInt();
            if (n < 1 || n > 12)
                return Stop{ExitUsage, QStringLiteral("串口只能是 COM1～COM12、系统串口名或 tcp://主机:端口：%1").arg(port)};
            comNumber = n;
            port.clear();
        }
    }
    // The rate given on the command line comes first, then the stored index, and index 7, which is
    // 115200, when nothing usable is stored.
    const int baud = inv_.baud.value_or(
        devlink::BaudRateForIndex(StoredIndex(*settings_, operation::kBaudFile, 7).value_or(7)));

    if (inv_.dryRun) {
        clock_ = std::make_unique<InstantClock>();
        auto factory = std::make_unique<DryRunPortFactory>();
        // Taken while factory still owns the object. After the move into ports_ below, this
        // pointer is the way to ask what was written and whether a reply was awaited.
        dryRun_ = factory.get();
        // Nothing is done on a device, so nothing is reported done; what an
        // operation says about a reply it waited for in vain is said once,
        // for all, at the end.
        dialogs_.setQuietWhen([factory = dryRun_](const QString &text) {
            return factory->replyAwaited() || text == pictures::kSlotStoredText
                || text == operation::kDoneText || text == operation::kSetDoneText;
        });
        prompts_.setDryRun(true);
        ports_ = std::move(factory);
    } else {
        clock_ = std::make_unique<platform::SystemClock>();
        ports_ = std::make_unique<devlink::SystemPortFactory>(clock_.get());
    }
    const QString folder = settings_->folder();
    // The callback keeps its own copies of port and folder, as it can be called after setUp has
    // returned. A name given outright is returned whatever number is asked for; only an empty one
    // is resolved from the number.
    link_ = std::make_unique<devlink::DeviceLink>(*ports_, *clock_, [port, folder](int com) {
        return port.isEmpty() ? devlink::ResolveSystemPort(com, folder) : port;
    });
    link_->setPortNumber(comNumber);
    link_->setBaudRate(baud);
    // The same traffic log as the window's; a dry run puts nothing on a line.
    if (!inv_.dryRun)
        link_->trafficLog().openFile(devlink::TrafficLogFolder(settings_->folder()));
    // Added in a dry run as well, so --trace shows the log's lines even when no log file is
    // opened.
    if (inv_.trace)
        link_->trafficLog().addListener([this](const QString &line) { console_.err(line); });
    // Comes last because it needs the link, the clock and the settings made above.
    ctx_ = std::make_unique<operation::OperationContext>(
        operation::OperationContext{*link_, *clock_, dialogs_, *settings_, prompts_});
    return std::nullopt;
}

// Sets up, runs the one handler that matches the command word and lets finish close the output.
// When setUp refuses, finish is skipped: the message is printed and no JSON object follows.
int Runner::run()
{
    if (const auto refused = setUp())
        return stop(*refused);
    const QString &c = inv_.command;
    // Stays in force when no branch below matches the command word.
    int status = ExitUsage;
    if (c == QLatin1String("send"))
        status = send();
    else if (c == QLatin1String("params"))
        status = params();
    else if (c == QLatin1String("picture"))
        status = picture();
    else if (c == QLatin1String("logo"))
        status = logo();
    else if (c == QLatin1String("slot"))
        status = slot();
    else if (c == QLatin1String("scan"))
        status = scan();
    else if (c == QLatin1String("display"))
        status = display();
    else if (c == QLatin1String("captions"))
        status = captions();
    else if (c == QLatin1String("restart"))
        status = restart();
    else if (c == QLatin1String("baud"))
        status = baud();
    else if (c == QLatin1String("readback"))
        status = readback();
    else if (c == QLatin1String("info"))
        status = info();
    else if (c == QLatin1String("glyph"))
        status = glyph();
    else if (c == QLatin1String("reset"))
        status = reset();
    else if (c == QLatin1String("address"))
        status = address();
    else if (c == QLatin1String("font-library"))
        status = fontLibrary();
    return finish(status);
}

// Writes what belongs at the end of every command that got past setUp, and may correct the status.
// A handler's own refusal comes through here too, so with --json it still yields an object with ok
// set to false.
int Runner::finish(int status)
{
    // The frames that would have been sent are the output of a dry run; --json adds no object to
    // them.
    if (dryRun_) {
        for (const QString &line : DescribeWrittenFrames(dryRun_->written()))
            console_.out(line);
        // Nothing answers a dry run; only a refusal counts.
        if (status == ExitNoAnswer)
            status = ExitOk;
        if (dryRun_->replyAwaited())
            console_.err(kDryRunNoRepliesText);
    }
    if (inv_.json && !dryRun_) {
        // json_ is copied and the common fields are added afterwards, so ok and status describe
        // the final status and not what a handler noted.
        QJsonObject object = json_;
        object.insert(QStringLiteral("command"), inv_.command);
        object.insert(QStringLiteral("ok"), status == ExitOk);
        object.insert(QStringLiteral("status"), status);
        object.insert(QStringLiteral("messages"), QJsonArray::fromStringList(dialogs_.messages()));
        console_.out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    return status;
}

// Prints the refusal and gives back its status, so a handler can end with "return stop(...)" in
// one step.
int Runner::stop(const Stop &s)
{
    console_.err(s.message);
    return s.status;
}

// The operations report plain success or failure. A failure counts as a port fault when the
// dialogs have shown one, and as a refusal otherwise, so the operation must have run before this
// is asked.
int Runner::outcome(bool done) const
{
    if (done)
        return ExitOk;
    return dialogs_.portFaultShown() ? ExitPortFault : ExitRefused;
}

devlink::DestinationChoice Runner::destination() const
{
    devlink::DestinationChoice choice;
    switch (inv_.destination) {
    case Destination::Broadcast:
        choice.option = devlink::DestinationOption::Broadcast;
        break;
    case Destination::OneAddress:
        choice.option = devlink::DestinationOption::OneAddress;
        choice.addressText = QString::number(inv_.address);
        break;
    case Destination::Queue:
        choice.option = devlink::DestinationOption::Queue;
        // Addresses listed with --queue all count as ticked; the address book below brings its own
        // entries, whose ticks scan reads as well.
        for (int address : inv_.queue)
            choice.entries.append({address, true});
        break;
    case Destination::QueueBook:
        choice.option = devlink::DestinationOption::Queue;
        choice.entries = devices::QueueEntries(devices::LoadAddressBook(programFolder_, *settings_).book);
        break;
    }
    return choice;
}

// Gives the bytes of a file the command names, from the received files or from disk. On nothing,
// stop holds the reason. The word is the key of the received files, so it must be passed exactly
// as the command line has it.
std::optional<FileContent> Runner::file(const QString &word, FileKind kind, Stop *stop) const
{
    if (received_) {
        // The same words whatever the word names: a command learns nothing
        // of the site's files.
        const auto carried = received_->constFind(word);
        if (carried == received_->cend()) {
            *stop = {ExitRefused, kFileNotCarriedText};
            return std::nullopt;
        }
        // Carried bytes were not read by ReadCommandFile, so the limits of their kind are applied
        // to them here.
        if (const auto refused = CheckFileContent(word, kind, *carried)) {
            *stop = {ExitRefused, *refused};
            return std::nullopt;
        }
        return *carried;
    }
    // Reached only when received_ is null, so a received command does not open a file at this
    // place.
    FileRead read = ReadCommandFile(word, kind);
    if (!read.content)
        *stop = {ExitRefused, read.message};
    return read.content;
}

// Finds a command's text: --file comes first, then the word at wordIndex, where "-" stands for
// standard input. The index is 0 for logo, 1 for send and 2 for slot, which have none, one and two
// words before the text. All sources go through TextFromBytes, so their line ends come out alike.
std::optional<QString> Runner::text(int wordIndex, Stop *stop)
{
    if (inv_.has(QStringLiteral("file"))) {
        const auto content = file(inv_.value(QStringLiteral("file")), FileKind::Text, stop);
        if (!content)
            return std::nullopt;
        return TextFromBytes(content->bytes);
    }
    // Missing text is a wrong command line, whereas a file that cannot be had is a refusal; the
    // two give different exit statuses.
    if (wordIndex >= inv_.words.size()) {
        *stop = {ExitUsage, QStringLiteral("缺少文字：在命令后给出文字，- 表示从标准输入读取，或用 --file F")};
        return std::nullopt;
    }
    const QString word = inv_.words.at(wordIndex);
    // Without a reader, "-" gives empty text instead of calling an empty function.
    if (word == QLatin1String("-"))
        return TextFromBytes(readInput_ ? readInput_() : QByteArray());
    // The word goes through UTF-8 and back only to get the same treatment of line ends as a file.
    return TextFromBytes(word.toUtf8());
}

// Callers ask has first, so that an option left out keeps its stored or default value instead of
// being refused here.
std::optional<int> Runner::number(const QString &option, int low, int high, Stop *stop) const
{
    const auto value = WholeArgument(inv_.value(option));
    if (!value || *value < low || *value > high) {
        *stop = {ExitUsage, QStringLiteral("--%1 必须为 %2～%3 之间的整数：%4")
                                .arg(option).arg(low).arg(high).arg(inv_.value(option))};
        return std::nullopt;
    }
    return value;
}

// --- Captions ------------------------------------------------------------

int Runner::send()
{
    // Sends one caption, scrolling or static. Everything on the command line is checked before
    // SendCaption is called, so a wrong option leaves the devices untouched.
    Stop refusal;
    // first() needs a word to be there, so the command must reach this point with at least one.
    const QString kind = inv_.words.first();
    if (kind != QLatin1String("scroll") && kind != QLatin1String("static"))
        return stop({ExitUsage, QStringLiteral("send 之后应为 scroll 或 static：%1").arg(kind)});
    const bool scrolling = kind == QLatin1String("scroll");
    if (!scrolling && inv_.flag(QStringLiteral("append")))
        return stop({ExitUsage, QStringLiteral("--append 只能用于滚动字幕")});
    // The options block further down runs for static captions only. Without this check these
    // options would be dropped without a word.
    if (scrolling) {
        for (const char *name : {"spacing", "offset", "line", "brightness", "background"}) {
            if (inv_.has(QString::fromLatin1(name)))
                return stop({ExitUsage, QStringLiteral("--%1 只能用于静止字幕").arg(QString::fromLatin1(name))});
        }
    }
    const auto caption = text(1, &refusal);
    if (!caption)
        return stop(refusal);

    captions::CaptionSendRequest request;
    const bool small = inv_.flag(QStringLiteral("small"));
    // Two choices give four modes: "send static --small" is StaticSmall, "send scroll" is
    // ScrollLarge.
    request.mode = scrolling ? (small ? captions::ScrollSmall : captions::ScrollLarge)
                             : (small ? captions::StaticSmall : captions::StaticLarge);
    // Can be 1 only for a scrolling caption, since --append with a static one was refused above.
    request.button = inv_.flag(QStringLiteral("append")) ? 1 : 0;
    request.text = *caption;
    request.boot = inv_.flag(QStringLiteral("boot"));
    request.autoCloseText = inv_.value(QStringLiteral("close-after"), QStringLiteral("0"));
    request.destination = destination();
    if (!scrolling) {
        // Values come in three layers, each over the one before: the options stored for this mode,
        // the stored static text parameters, then the command's own options. Changing the order
        // would let a stored value replace one the operator typed.
        captions::StaticOptionValues options =
            captions::LoadStaticOptions(*settings_, request.mode, captions::StaticOptionValues{});
        options = captions::ReadStaticTextParams(*settings_, options);
        struct Choice {
            const char *option;
            int high;
            int *target;
        };
        // Each row ties an option to its highest value and to the field it fills; the lowest is 0
        // for all four. "--brightness 4" is refused because its limit is 3, and "--offset 72" is
        // the highest that passes.
        for (const Choice &c : {Choice{"spacing", 16, &options.lineSpacing},
                                Choice{"offset", 72, &options.horizontalOffset},
                                Choice{"brightness", 3, &options.brightness},
                                Choice{"background", 6, &options.background}}) {
            const QString name = QString::fromLatin1(c.option);
            if (!inv_.has(name))
                continue;
            const auto v = number(name, 0, c.high, &refusal);
            if (!v)
                return stop(refusal);
            *c.target = *v;
        }
        // The vertical position is kept as text, so it is not one of the numbers in the table
        // above.
        if (inv_.has(QStringLiteral("line")))
            options.verticalPosition = inv_.value(QStringLiteral("line"));
        request.options = options;
    }
    // Starts empty on each run, so no caption of an earlier command is remembered.
    captions::CaptionMemory memory;
    const captions::CaptionSendResult result = captions::SendCaption(*ctx_, request, memory);
    return outcome(result.sent);
}

// Sends the scroll parameters, or prints the lists they are chosen from. The panel's values are
// sent as a whole, with the stored ones standing in for options left out.
int Runner::params()
{
    using namespace captions;
    // Returns before any parameter is loaded or sent, so --list does nothing on the devices.
    if (inv_.flag(QStringLiteral("list"))) {
        for (int list = 0; list < kScrollListCount; ++list) {
            // These two lists have no option in the table below, so they are not offered.
            if (list == Video || list == VideoCycle)
                continue;
            const QStringList items = ScrollListItems(list);
            QStringList numbered;
            // The number printed before each item is the index that ListIndex accepts as the
            // option's value.
            for (int i = 0; i < items.size(); ++i)
                numbered.append(QStringLiteral("%1=%2").arg(i).arg(items.at(i)));
            console_.out(QStringLiteral("%1：%2").arg(ScrollListLabel(list), numbered.join(QLatin1Char(' '))));
        }
        return ExitOk;
    }
    // Loaded first, so that "params --speed X" changes the speed and leaves the other values as
    // stored.
    ScrollPanelValues values = LoadScrollParameters(*settings_, ScrollPanelValues{});
    values.save = inv_.flag(QStringLiteral("store"));
    const QList<std::pair<const char *, int>> lists = {
        {"repetitions", Repetitions}, {"brightness", Brightness}, {"bar", BarEffect},
        {"bar-above", BarAbove},      {"bar-below", BarBelow},    {"speed", Speed},
        {"offset", HorizontalOffset}};
    for (const auto &[option, list] : lists) {
        const QString name = QString::fromLatin1(option);
        if (!inv_.has(name))
            continue;
        // The value may be an item's text or its number. An unknown one stops the command before
        // anything is sent, even when options before it were good.
        const auto index = ListIndex(ScrollListItems(list), inv_.value(name));
        if (!index)
            return stop({ExitUsage, QStringLiteral("--%1 的值不在列表中：%2（captionctl params --list 列出各列表）")
                                        .arg(name, inv_.value(name))});
        values.lists[size_t(list)] = *index;
    }
    // Line and pause are not list choices; they are passed on as typed.
    if (inv_.has(QStringLiteral("line")))
        values.verticalPosition = inv_.value(QStringLiteral("line"));
    if (inv_.has(QStringLiteral("pause")))
        values.pauseSeconds = inv_.value(QStringLiteral("pause"));
    return outcome(SendScrollParameters(*ctx_, values, destination()));
}

// --- Pictures ------------------------------------------------------------

pictures::DisplayParameterTexts Runner::displayParameters(const settings::StaticPictureParams &stored,
                                                          Stop *refusal) const
{
    // Offset, line, grey and time stay texts, as the panel's boxes hold them; brightness and
    // background are indexes.
    pictures::DisplayParameterTexts texts;
    texts.horizontalOffset = inv_.value(QStringLiteral("offset"), stored.horizontalOffset);
    texts.verticalPosition = inv_.value(QStringLiteral("line"), stored.verticalOffset);
    texts.brightness = stored.colour;
    texts.background = stored.background;
    texts.greyAdjust = inv_.value(QStringLiteral("grey"), stored.grey);
    texts.displaySeconds = inv_.value(QStringLiteral("time"), pictures::kDefaultDisplaySeconds);
    // The highest index follows from the length of the list: with n items, 0 to n - 1 is accepted.
    // A refused number ends the work at once, so that a later check cannot replace its message.
    if (inv_.has(QStringLiteral("brightness"))) {
        if (const auto v = number(QStringLiteral("brightness"), 0,
                                  int(pictures::BrightnessItems().size()) - 1, refusal))
            texts.brightness = *v;
        else
            return texts;
    }
    if (inv_.has(QStringLiteral("background"))) {
        if (const auto v = number(QStringLiteral("background"), 0,
                                  int(pictures::BackgroundItems().size()) - 1, refusal))
            texts.background = *v;
        else
            return texts;
    }
    // The checks the panel's boxes run as the operator types.
    for (const auto &refused : {pictures::CheckVerticalPosition(texts.verticalPosition),
                                pictures::CheckDisplaySeconds(texts.displaySeconds),
                                pictures::CheckGreyAdjust(texts.greyAdjust)}) {
        // Only the first failed check is reported, in the order position, seconds, grey.
        if (refused) {
            *refusal = {ExitRefused, refused->message};
            return texts;
        }
    }
    return texts;
}

// Downloads a picture file to the devices with the stored display parameters and the options laid
// over them.
int Runner::picture()
{
    Stop refusal;
    const auto content = file(inv_.words.first(), FileKind::Picture, &refusal);
    if (!content)
        return stop(refusal);
    // The last argument is the number of fonts in logo. A picture uses no font, so 1 is enough
    // here.
    const settings::StaticPictureParams stored =
        settings::ReadStaticPictureParams(*settings_, {}, 1);
    const pictures::DisplayParameterTexts texts = displayParameters(stored, &refusal);
    // The texts alone do not show a refusal, so the status has to be looked at before they are
    // used.
    if (refusal.status != ExitOk)
        return stop(refusal);
    // The name travels with the bytes already read, so a picture carried by a received command
    // needs no file on this computer.
    return outcome(pictures::DownloadPicture(
                       *ctx_, {texts, destination(), pictures::PictureInHand{inv_.words.first(), content->bytes}})
                       .sent);
}

// Draws text as a picture and downloads it. Starting from the stored parameters, each option on
// the command line replaces one of them.
int Runner::logo()
{
    Stop refusal;
    // The stored font is a position in this list, so the list has to be made before the parameters
    // are read with its size.
    const QStringList fonts = pictures::FontListItems(QFontDatabase::families());
    const settings::StaticPictureParams stored =
        settings::ReadStaticPictureParams(*settings_, {}, int(fonts.size()));
    const pictures::DisplayParameterTexts texts = displayParameters(stored, &refusal);
    if (refusal.status != ExitOk)
        return stop(refusal);
    const auto logoText = text(0, &refusal);
    if (!logoText)
        return stop(refusal);

    // The text is entered into an empty state and arranged only afterwards. renderSource must be
    // taken after both steps, or --vertical would have no effect on what is drawn.
    pictures::LogoTextState state = pictures::EditLogoText({}, *logoText);
    if (inv_.flag(QStringLiteral("vertical")))
        state = pictures::ArrangeVertically(state);

    pictures::LogoTextControls controls;
    controls.renderSource = state.renderSource;
    // The size is text, checked by the same function whether it was typed or stored, so a stored
    // size that fails the check refuses the command too.
    controls.dotSize = inv_.value(QStringLiteral("size"), stored.dotSize);
    if (const auto refused = pictures::CheckDotSize(controls.dotSize))
        return stop({ExitRefused, refused->message});
    controls.lineSpacing = stored.lineSpacing;
    if (inv_.has(QStringLiteral("spacing"))) {
        const auto v = number(QStringLiteral("spacing"), 0, 16, &refusal);
        if (!v)
            return stop(refusal);
        controls.lineSpacing = *v;
    }
    if (inv_.has(QStringLiteral("font"))) {
        // A font is named on the command line but stored as an index. A name has to be installed,
        // while a stored index outside the list falls back to the first font, or to an empty name
        // when the list is empty.
        controls.fontName = inv_.value(QStringLiteral("font"));
        if (!fonts.contains(controls.fontName))
            return stop({ExitRefused, kFontMissingText.arg(controls.fontName)});
    } else {
        controls.fontName = fonts.value(stored.font, fonts.value(0));
    }
    controls.shiftIndex = stored.verticalShift;
    if (inv_.has(QStringLiteral("shift"))) {
        const auto v = number(QStringLiteral("shift"), -60, 60, &refusal);
        if (!v)
            return stop(refusal);
        // The control counts from its first item, not from zero shift: --shift 0 gives
        // kNoShiftIndex itself and --shift -5 the index five below it.
        controls.shiftIndex = pictures::kNoShiftIndex + *v;
    }
    controls.extraHeightIndex = stored.height;
    if (inv_.has(QStringLiteral("height"))) {
        const auto v = number(QStringLiteral("height"), 0, 60, &refusal);
        if (!v)
            return stop(refusal);
        // Here the index and the number of --height are the same, so nothing is added.
        controls.extraHeightIndex = *v;
    }
    // The command line can only take bold away; when the stored setting is off, it stays off.
    controls.bold = stored.bold != 0 && !inv_.flag(QStringLiteral("no-bold"));
    return outcome(pictures::DownloadCharacters(*ctx_, {controls, texts, destination()}).sent);
}

// Stores a picture or a text in one of the devices' numbered slots. The first word is the slot and
// the second the kind; both are read with at(), so the two must be present.
int Runner::slot()
{
    Stop refusal;
    const auto slotNumber = WholeArgument(inv_.words.at(0));
    if (!slotNumber || *slotNumber < 1 || *slotNumber > pictures::kMessageSlotCount)
        return stop({ExitUsage, QStringLiteral("保存位置必须为 1～30：%1").arg(inv_.words.at(0))});
    const QString kind = inv_.words.at(1);
    // Filled once for both kinds. The slot is shown at once unless --no-show is given.
    pictures::SlotTarget target;
    target.small = inv_.flag(QStringLiteral("small"));
    target.slot = *slotNumber;
    target.showAtOnce = !inv_.flag(QStringLiteral("no-show"));

    if (kind == QLatin1String("picture")) {
        // A picture has no font, zoom or shift, so these are refused instead of being ignored.
        for (const char *name : {"font", "zoom", "shift"}) {
            if (inv_.has(QString::fromLatin1(name)))
                return stop({ExitUsage, QStringLiteral("--%1 只能用于文字短信").arg(QString::fromLatin1(name))});
        }
        // FileWords names a slot's picture under the same condition, three words or more, so the
        // two have to change together for received commands to carry their file.
        if (inv_.words.size() < 3)
            return stop({ExitUsage, QStringLiteral("用法：captionctl slot N picture FILE")});
        const auto content = file(inv_.words.at(2), FileKind::Picture, &refusal);
        if (!content)
            return stop(refusal);
        return outcome(pictures::DownloadPictureToSlot(
                           *ctx_, {target, destination(), pictures::PictureInHand{inv_.words.at(2), content->bytes}})
                           .sent);
    }
    if (kind != QLatin1String("text"))
        return stop({ExitUsage, QStringLiteral("保存位置之后应为 text 或 picture：%1").arg(kind)});

    // Zoom and vertical offset keep the request's own defaults when their options are left out; no
    // stored parameters are read for slot text.
    pictures::SlotTextRequest request;
    const auto message = text(2, &refusal);
    if (!message)
        return stop(refusal);
    request.text = *message;
    const QStringList fonts = pictures::FontListItems(QFontDatabase::families());
    // Without --font the first installed font is taken. With none installed the name is empty, is
    // not found in the list and the command is refused.
    request.fontName = inv_.value(QStringLiteral("font"), fonts.value(0));
    if (!fonts.contains(request.fontName))
        return stop({ExitRefused, kFontMissingText.arg(request.fontName)});
    if (inv_.has(QStringLiteral("zoom"))) {
        const auto v = number(QStringLiteral("zoom"), -20, 20, &refusal);
        if (!v)
            return stop(refusal);
        request.zoom = *v;
    }
    if (inv_.has(QStringLiteral("shift"))) {
        const auto v = number(QStringLiteral("shift"), -20, 20, &refusal);
        if (!v)
            return stop(refusal);
        request.verticalOffset = *v;
    }
    // Off unless asked for, the opposite of logo, where bold comes from the settings.
    request.bold = inv_.flag(QStringLiteral("bold"));
    request.target = target;
    request.destination = destination();
    return outcome(pictures::DownloadSlotText(*ctx_, request).sent);
}

// --- Devices -------------------------------------------------------------

int Runner::scan()
{
    // Addresses come from the command's word in the order given, or from the ticked entries of the
    // address book. Their order matters: the results are matched to them by position.
    QList<int> addresses;
    if (!inv_.words.isEmpty()) {
        const auto parsed = ParseAddressList(inv_.words.first());
        if (!parsed)
            return stop({ExitUsage, QStringLiteral("地址范围应为 0～254 之间的地址，如 1-20,37：%1")
                                        .arg(inv_.words.first())});
        addresses = *parsed;
    } else {
        const auto book = devices::LoadAddressBook(programFolder_, *settings_).book;
        for (const devlink::QueueEntry &entry : devices::QueueEntries(book)) {
            if (entry.ticked)
                addresses.append(entry.address);
        }
    }
    if (addresses.isEmpty())
        return stop({ExitRefused, kNoScanAddressesText});
    devlink::Destination queue;
    // Each address is stored as one byte. 254 may look negative as a char, but its bits are kept.
    for (int address : addresses)
        queue.queueAddresses.append(char(address));
    const devices::ScanResult result = devices::ScanDevices(
        *ctx_, queue, [this](int index, int total, quint8 address) {
            console_.progress(devices::ScanProgressText(index, total, address));
            return true;
        });
    // The progress line is ended before the fault check, so it is closed on a fault as well.
    console_.endProgress();
    if (result.fault != 0)
        return ExitPortFault;
    QJsonArray connected;
    QJsonArray missing;
    // Only the addresses that were probed are listed, so one the scan did not get to is not called
    // missing.
    for (int i = 0; i < result.probed(); ++i) {
        const quint8 address = quint8(addresses.at(i));
        const bool answered = result.connected.contains(address);
        (answered ? connected : missing).append(address);
        // With --json the two lists below carry the result, and in a dry run there was no device
        // that could have answered.
        if (!inv_.json && !dryRun_)
            console_.out(QStringLiteral("%1 %2").arg(address).arg(answered ? QStringLiteral("connected")
                                                                              : QStringLiteral("missing")));
    }
    json_.insert(QStringLiteral("connected"), connected);
    json_.insert(QStringLiteral("missing"), missing);
    // A single missing device is enough for ExitNoAnswer, even when the others answered. In a dry
    // run finish turns this into ExitOk.
    return result.missing.isEmpty() ? ExitOk : ExitNoAnswer;
}

int Runner::switched(devices::SwitchOutcome result)
{
    switch (result) {
    case devices::SwitchOutcome::Sent:
        // Success is announced here, so the callers print no message of their own.
        ctx_->prompts.FlashPrompt(operation::kDoneText, 1000);
        return ExitOk;
    case devices::SwitchOutcome::PortFault:
        return ExitPortFault;
    // Leaves the switch for the return below, so a command that was not sent counts as refused.
    case devices::SwitchOutcome::NotSent:
        break;
    }
    return ExitRefused;
}

// Runs the display functions. "boot" and "video" take a second word and are dealt with first; what
// is left must be a single word from the function table.
int Runner::display()
{
    const QString what = inv_.words.first();
    if (what == QLatin1String("boot")) {
        static const QStringList sets = {QStringLiteral("all-off"), QStringLiteral("scroll-only"),
                                         QStringLiteral("static-only"), QStringLiteral("all-on")};
        // The position in the list is the value sent: "scroll-only" is 1 and "all-on" is 3. An
        // unknown word or a wrong number of words both end as -1 and print the usage.
        const int set = inv_.words.size() == 2 ? int(sets.indexOf(inv_.words.at(1))) : -1;
        if (set < 0)
            return stop({ExitUsage, QStringLiteral("用法：captionctl display boot all-off|scroll-only|static-only|all-on [--save]")});
        return switched(devices::SendBootDisplaySet(
            *ctx_, destination(), {inv_.flag(QStringLiteral("save")), quint8(set)}));
    }
    // boot has returned by now, so --save with any other function is refused here.
    if (inv_.flag(QStringLiteral("save")))
        return stop({ExitUsage, QStringLiteral("--save 只能用于 display boot")});
    if (what == QLatin1String("video")) {
        // The limit is taken from the list of backgrounds, so K stays within it when the list
        // changes.
        const auto k = inv_.words.size() == 2 ? WholeArgument(inv_.words.at(1)) : std::nullopt;
        if (!k || *k < 0 || *k >= devices::VideoBackgroundItems().size())
            return stop({ExitUsage, QStringLiteral("用法：captionctl display video K（K 为 0～10）")});
        // SendVideoBackground takes no destination, so an address or a queue could not be followed
        // and is refused.
        if (inv_.destination != Destination::Broadcast)
            return stop({ExitUsage, QStringLiteral("display video 总是发给全部设备")});
        // This call gives only yes or no; yes goes through switched to get the same message as the
        // other functions, and no is reported as a port fault.
        return devices::SendVideoBackground(*ctx_, quint8(*k)) ? switched(devices::SwitchOutcome::Sent)
                                                               : ExitPortFault;
    }
    static const QMap<QString, quint8> functions = {
        {QStringLiteral("cancel-pause"), devices::CancelScrollPause},
        {QStringLiteral("scroll-off"), devices::ScrollAndPauseOff},
        {QStringLiteral("resume-pause"), devices::ScrollAndPauseOn},
        {QStringLiteral("static-off"), devices::StaticCaptionOff},
        {QStringLiteral("static-on"), devices::StaticCaptionOn},
        {QStringLiteral("scroll-on"), devices::ScrollOn},
        {QStringLiteral("endless"), devices::ScrollWithoutEnd},
    };
    // Extra words are refused as well, so "display static-on 5" does not pass as "static-on".
    if (!functions.contains(what) || inv_.words.size() != 1)
        return stop({ExitUsage, QStringLiteral("未知的显示功能：%1（captionctl display --help）").arg(what)});
    return switched(devices::SendDisplayFunction(*ctx_, destination(), functions.value(what)));
}

int Runner::captions()
{
    // Anything but the two exact words is refused; below, whatever is not "on" can therefore only
    // be "off".
    const QString what = inv_.words.first();
    if (what != QLatin1String("off") && what != QLatin1String("on"))
        return stop({ExitUsage, QStringLiteral("用法：captionctl captions off|on")});
    return switched(devices::SendCaptionsSwitch(*ctx_, destination(), what == QLatin1String("on")));
}

int Runner::restart()
{
    return switched(devices::RestartDevices(*ctx_, destination()));
}

// Changes the baud rate of all devices. The rate and the destination are checked before the
// questions, so nobody is asked to confirm a command that would be refused anyway.
int Runner::baud()
{
    const auto found = BaudIndexOf(inv_.words.first());
    if (!found)
        return stop({ExitUsage, kBaudRatesText});
    if (inv_.destination != Destination::Broadcast)
        return stop({ExitUsage, QStringLiteral("修改波特率总是发给全部设备")});
    // Both questions need a yes. After a no to the first, the second is not asked.
    if (!dialogs_.question(QString(), devices::kBaudChangeWarningText, false)
        || !dialogs_.question(QString(), devices::kBaudChangeLastChanceText, false))
        return ExitRefused;
    // Takes the index of the rate, not the rate: 9600 is passed as 3.
    return outcome(operation::ChooseBaud(*ctx_, *found, false).sent);
}

// --- Maintenance ---------------------------------------------------------

int Runner::readback()
{
    // Reads a device's settings back, on one channel with --channel or on both without it. No
    // address can be given, since the question goes to the only device on the line.
    if (inv_.destination != Destination::Broadcast)
        return stop({ExitUsage, QStringLiteral("readback 询问线上唯一的一台设备，不能指定地址")});
    auto progress = [this](int channel, int baudIndex) {
        console_.progress(devices::ReadbackProgressText(channel, baudIndex));
        return true;
    };
    if (inv_.has(QStringLiteral("channel"))) {
        Stop refusal;
        const auto channel = number(QStringLiteral("channel"), 0, 1, &refusal);
        if (!channel)
            return stop(refusal);
        // Asked here for a single channel only; for both channels ReadBothChannels says through
        // ran whether it went ahead.
        if (!dialogs_.question(QString(), devices::kReadbackQuestion, true))
            return ExitRefused;
        const devices::ChannelReadback result = devices::ReadChannel(*ctx_, *channel, progress);
        console_.endProgress();
        if (result.fault)
            return ExitPortFault;
        // Channels count from 0 on the command line and from 1 in the report, so --channel 0 is
        // reported as channel 1.
        const QString line = QStringLiteral("第%1路：").arg(*channel + 1) + result.text;
        json_.insert(QStringLiteral("report"), line);
        if (!inv_.json)
            console_.out(line);
        return result.found ? ExitOk : ExitNoAnswer;
    }
    const devices::ReadbackResult result = devices::ReadBothChannels(*ctx_, false, progress);
    console_.endProgress();
    // ran is looked at before fault, since a readback that did not run has nothing to say about
    // the port.
    if (!result.ran)
        return ExitRefused;
    if (result.fault)
        return ExitPortFault;
    QString report = result.report;
    // Takes off both kinds of line end, in whatever order they stand, so the report ends with its
    // last line of text.
    while (report.endsWith(QLatin1Char('\n')) || report.endsWith(QLatin1Char('\r')))
        report.chop(1);
    json_.insert(QStringLiteral("report"), report);
    if (result.addressBoxText)
        json_.insert(QStringLiteral("address"), result.addressBoxText->toInt());
    // replace changes report itself. The JSON field was filled before, so it keeps the CR LF line
    // ends while the console gets plain LF.
    if (!inv_.json)
        console_.out(report.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return result.statusText ? ExitOk : ExitNoAnswer;
}

// For commands that talk to exactly one device. A broadcast or a queue is refused, so the default
// address 255 is not taken for a device that was meant.
std::optional<int> Runner::targetAddress(Stop *refusal) const
{
    if (inv_.destination != Destination::OneAddress) {
        *refusal = {ExitUsage, QStringLiteral("%1 需要用 --to N 指定设备地址").arg(inv_.command)};
        return std::nullopt;
    }
    return inv_.address;
}

int Runner::info()
{
    Stop refusal;
    const auto to = targetAddress(&refusal);
    if (!to)
        return stop(refusal);
    const devices::CaptionInfoResult result = devices::ReadCaptionInfo(*ctx_, QString::number(*to));
    // Three causes are told apart in this order: a port fault that was shown, a device that did
    // not answer, and any other refusal.
    if (!result.shown)
        return dialogs_.portFaultShown() ? ExitPortFault : (result.hideWindow ? ExitNoAnswer : ExitRefused);
    QString text = result.window.text;
    json_.insert(QStringLiteral("text"), text);
    if (!inv_.json)
        console_.out(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return ExitOk;
}

// Asks one device for its glyph report and prints it. An empty text stands for a port fault.
int Runner::glyph()
{
    Stop refusal;
    const auto to = targetAddress(&refusal);
    if (!to)
        return stop(refusal);
    QString text = devices::Get_JzZm(*ctx_, quint8(*to));
    if (text.isEmpty())
        return ExitPortFault;
    json_.insert(QStringLiteral("text"), text);
    if (!inv_.json)
        console_.out(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // A communication error arrives inside the text, so it is printed like a good answer and only
    // the exit status shows the difference.
    return text.contains(devices::kGlyphCommErrorText) ? ExitNoAnswer : ExitOk;
}

// Restores the factory settings of all devices, with deleting the boot captions and changing the
// baud rate as extras.
int Runner::reset()
{
    if (inv_.destination != Destination::Broadcast)
        return stop({ExitUsage, QStringLiteral("恢复出厂总是发给全部设备")});
    devices::FactoryResetChoice choice;
    choice.deleteBootCaptions = inv_.flag(QStringLiteral("delete"));
    // Checked before the reset starts, so an unknown rate does not leave a reset done without its
    // baud change.
    if (inv_.has(QStringLiteral("baud-to"))) {
        const auto found = BaudIndexOf(inv_.value(QStringLiteral("baud-to")));
        if (!found)
            return stop({ExitUsage, kBaudRatesText});
        choice.changeBaud = true;
        choice.baudIndex = *found;
    }
    const devices::FactoryResetResult result = devices::FactoryReset(*ctx_, choice);
    // A fault goes first; otherwise a reset cut short by the port would be reported as a refusal.
    if (result.fault)
        return ExitPortFault;
    return result.done ? ExitOk : ExitRefused;
}

int Runner::address()
{
    if (inv_.destination != Destination::Broadcast)
        return stop({ExitUsage, QStringLiteral("写入地址码总是发给线上唯一的一台设备，不能指定地址")});
    const QString entry = inv_.words.first();
    // Checked ahead of the operation so that a bad entry counts as a wrong command line,
    // ExitUsage, and not as a refusal. The operation is then given the same text, not the parsed
    // number.
    const devices::AddressEntryCheck check = devices::CheckAddressEntry(entry);
    if (!check.address)
        return stop({ExitUsage, check.message});
    const devices::AddressWriteResult result = devices::WriteDeviceAddress(*ctx_, entry);
    if (result.fault)
        return ExitPortFault;
    return result.written ? ExitOk : ExitRefused;
}

// Replaces the devices' font library: erase, then send the blocks. --erase-only stops after the
// first step and --blocks-only skips it, so the two together would leave nothing to do and are
// refused.
int Runner::fontLibrary()
{
    Stop refusal;
    const auto content = file(inv_.words.first(), FileKind::FontLibrary, &refusal);
    if (!content)
        return stop(refusal);
    if (inv_.flag(QStringLiteral("erase-only")) && inv_.flag(QStringLiteral("blocks-only")))
        return stop({ExitUsage, QStringLiteral("--erase-only 和 --blocks-only 只能选一个")});
    // Only the first 51 blocks are read; a longer file sends those.
    const devices::FontLibrary library(content->bytes, content->size);
    // The whole file is checked before the erase: a wrong file must not
    // leave the devices without characters.
    if (const auto wrong = devices::CheckFontLibrary(library))
        return stop({ExitRefused, *wrong});
    // Noted before anything is sent, so the JSON output has both numbers even when the erase
    // fails.
    json_.insert(QStringLiteral("fileBytes"), library.fileSize);
    json_.insert(QStringLiteral("bytesNotSent"), library.bytesNotSent());
    // Shared by the erase and the blocks, so both steps give the same exit status for the same
    // outcome.
    auto status = [this](const devices::FontResult &r) {
        switch (r.outcome) {
        case devices::FontOutcome::Done: return int(ExitOk);
        case devices::FontOutcome::NoAcknowledgement: return int(ExitNoAnswer);
        case devices::FontOutcome::PortFault: return int(ExitPortFault);
        // Stopped and NotSent do not say why, so the dialogs decide between a port fault and a
        // refusal.
        case devices::FontOutcome::Stopped:
        case devices::FontOutcome::NotSent: break;
        }
        return dialogs_.portFaultShown() ? int(ExitPortFault) : int(ExitRefused);
    };
    auto showProgress = [this](const devices::FontProgressState &state) {
        // Line ends become two spaces, which keeps the progress on one line.
        console_.progress(QString(state.text).replace(QLatin1Char('\n'), QStringLiteral("  ")));
        return true;
    };
    if (!inv_.flag(QStringLiteral("blocks-only"))) {
        const devices::FontResult erased = devices::SendErase(*ctx_, showProgress);
        console_.endProgress();
        json_.insert(QStringLiteral("eraseAcknowledgements"), erased.acknowledgements);
        const int erasedStatus = status(erased);
        // No block is sent unless the erase went through.
        if (erasedStatus != ExitOk)
            return erasedStatus;
        // Only the first line of the text is printed; with --erase-only the hint about the next
        // command follows it.
        console_.err(devices::EraseDoneText(erased.acknowledgements).section(QLatin1Char('\n'), 0, 0)
                     + (inv_.flag(QStringLiteral("erase-only")) ? kEraseOnlyNextText : QString()));
        if (inv_.flag(QStringLiteral("erase-only")))
            return erasedStatus;
    }
    // Said only when blocks are about to be sent, so an erase alone does not mention the cut.
    if (library.bytesNotSent() > 0)
        console_.err(devices::FontCutText(library.fileSize) + QStringLiteral("。"));
    const devices::FontResult result = devices::SendFontBlocks(*ctx_, library, showProgress);
    console_.endProgress();
    // Block numbers start at 0, so a negative number means that none failed.
    if (result.failedBlock >= 0)
        json_.insert(QStringLiteral("failedBlock"), result.failedBlock);
    // The fewest and most acknowledgements are reported only when the sending was completed; after
    // a failure, failedBlock tells how far it got.
    if (result.outcome == devices::FontOutcome::Done) {
        json_.insert(QStringLiteral("blockAcknowledgements"),
                     QJsonObject{{QStringLiteral("fewest"), result.acknowledgements},
                                 {QStringLiteral("most"), result.mostAcknowledgements}});
        console_.err(BlockAcknowledgementsText(result.acknowledgements, result.mostAcknowledgements));
    }
    return status(result);
}

// Runs one command and returns its exit status. lineBaud may be null; otherwise it receives the
// link's baud rate after the command, or 0 when no link was made.
int RunCommand(const Invocation &invocation, Console &console, const InputReader &readInput,
               const CommandFiles *received, int *lineBaud)
{
    // Set first, so that the early return for help leaves a definite value.
    if (lineBaud)
        *lineBaud = 0;
    // Help is answered before a Runner exists, so it needs neither settings nor a port. Without a
    // command word the general help is printed.
    if (invocation.help || invocation.command.isEmpty()) {
        console.out(invocation.command.isEmpty() ? GeneralHelp() : CommandHelp(invocation.command));
        return ExitOk;
    }
    Runner runner(invocation, console, readInput, received);
    const int status = runner.run();
    // Read after run, because the link is made there, and before runner goes out of scope and
    // takes the link with it.
    if (lineBaud)
        *lineBaud = runner.lineBaud();
    return status;
}

} // namespace ctl

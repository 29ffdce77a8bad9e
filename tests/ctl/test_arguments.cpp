// The command line of captionctl: what is taken, what is refused and why.

#include "ctl/arguments.h"
#include "ctl/commands.h"
#include "platform/gbk_codec.h"

#include <QtTest>

// Runs lists of arguments through the parsing side of captionctl and checks what comes back: a
// filled invocation or the exact error text. Qt Test pairs a slot with the function of the same
// name ending in _data and calls the slot once per row of that table. Smaller tables feed the
// address-list parser, the text decoder and the search for the command word, and the help texts
// are checked against the list of commands. The slots share no state, so they can run alone or in
// a different order.
class ArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void commandWord_data();
    void commandWord();
    void refused_data();
    void refused();
    void destinations();
    void optionsAndWords();
    void addressLists_data();
    void addressLists();
    void textFromBytes_data();
    void textFromBytes();
    void helpListsEveryCommand();
};

// The texts are compared whole, so rewording a message of the parser means changing its row here
// too.
void ArgumentsTest::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("no command") << QStringList{"--to", "5"}
                                << "缺少命令；captionctl --help 列出全部命令";
    QTest::newRow("unknown command") << QStringList{"sned", "scroll", "x"} << "未知的命令：sned";
    QTest::newRow("unknown option") << QStringList{"send", "scroll", "x", "--fast"} << "未知的选项：--fast";
    // --small is an option of send, yet here it counts as unknown: options are checked against the
    // command they are given to.
    QTest::newRow("option of another command") << QStringList{"restart", "--small"} << "未知的选项：--small";
    QTest::newRow("missing value") << QStringList{"send", "scroll", "x", "--close-after"}
                                   << "选项 --close-after 缺少参数";
    QTest::newRow("flag with value") << QStringList{"send", "scroll", "x", "--small=1"}
                                     << "选项 --small 不带参数";
    QTest::newRow("address 300") << QStringList{"--to", "300", "restart"}
                                 << "地址必须为 0～255 之间的整数：300";
    QTest::newRow("address with fraction") << QStringList{"--to", "5.5", "restart"}
                                           << "地址必须为 0～255 之间的整数：5.5";
    // 255 passes as a single address but not in a queue, which ends at 254. One bad entry refuses
    // the whole list, including the valid 3.
    QTest::newRow("queue beyond 254") << QStringList{"--queue", "3,255", "restart"}
                                      << "地址队列必须是 0～254 之间的地址，如 3,7,200 或 1-20：3,255";
    QTest::newRow("two destinations") << QStringList{"--to", "3", "--queue-book", "restart"}
                                      << "--to、--queue 和 --queue-book 只能选一个";
    QTest::newRow("baud not a rate") << QStringList{"--baud", "9601", "restart"}
                                     << "波特率只能是 1200、2400、4800、9600、19200、38400、57600 或 115200";
    // A wrong number of words is answered with the usage line of that command.
    QTest::newRow("too many words") << QStringList{"restart", "now"} << "用法：captionctl restart";
    QTest::newRow("too few words") << QStringList{"captions"} << "用法：captionctl captions off|on";
}

void ArgumentsTest::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const ctl::ParseResult result = ctl::ParseArguments(args);
    // A refused line must leave no invocation behind, so a caller can tell the outcomes apart by
    // this alone.
    QVERIFY(!result.invocation);
    QCOMPARE(result.error, error);
}

void ArgumentsTest::destinations()
{
    // Takes the invocation out directly, so it may be used just for command lines that the parser
    // accepts.
    auto parse = [](const QStringList &args) { return *ctl::ParseArguments(args).invocation; };
    QCOMPARE(parse({"restart"}).destination, ctl::Destination::Broadcast);
    // Zero is a real address and must not be mistaken for a missing one. This also covers the "="
    // form and an option behind the command word.
    const ctl::Invocation one = parse({"restart", "--to=0"});
    QCOMPARE(one.destination, ctl::Destination::OneAddress);
    QCOMPARE(one.address, 0);
    const ctl::Invocation queue = parse({"--queue", "200,3-5,3", "restart"});
    QCOMPARE(queue.destination, ctl::Destination::Queue);
    // The queue keeps the order as written: 200 first, then 3-5 spread to 3, 4, 5, and the final 3
    // dropped as a repeat.
    QCOMPARE(queue.queue, (QList<int>{200, 3, 4, 5}));
    QCOMPARE(parse({"restart", "--queue-book"}).destination, ctl::Destination::QueueBook);
}

void ArgumentsTest::optionsAndWords()
{
    // Mixes options before and after the command word, with values as the next argument and behind
    // "=".
    const ctl::ParseResult parsed = ctl::ParseArguments(
        {"--port", "tcp://192.0.2.10:4001", "--baud", "9600", "send", "static", "--small",
         "--close-after=30", "--", "--dry-run"});
    QVERIFY2(parsed.invocation, qPrintable(parsed.error));
    const ctl::Invocation &inv = *parsed.invocation;
    QCOMPARE(inv.command, QStringLiteral("send"));
    QCOMPARE(inv.port, QStringLiteral("tcp://192.0.2.10:4001"));
    QCOMPARE(inv.baud, std::optional<int>(9600));
    // After "--" everything is a word, even what looks like an option.
    QCOMPARE(inv.words, (QStringList{"static", "--dry-run"}));
    QVERIFY(inv.flag("small"));
    // The word behind "--" must not also switch the dry run on.
    QVERIFY(!inv.dryRun);
    QCOMPARE(inv.value("close-after"), QStringLiteral("30"));

    // Help needs no complete command line.
    const ctl::ParseResult help = ctl::ParseArguments({"send", "--help"});
    QVERIFY(help.invocation && help.invocation->help);
}

void ArgumentsTest::addressLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("addresses");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ranges and singles") << "1-3,37" << QList<int>{1, 2, 3, 37} << true;
    QTest::newRow("spaces") << " 5 , 7 " << QList<int>{5, 7} << true;
    // 4 comes first, then 2-4 adds 2 and 3; its own 4 is already there.
    QTest::newRow("repeats once") << "4,2-4" << QList<int>{4, 2, 3} << true;
    // An empty list marked valid tells the test to check the count instead of 255 written-out
    // addresses.
    QTest::newRow("whole range") << "0-254" << QList<int>{} << true;
    QTest::newRow("255") << "250-255" << QList<int>{} << false;
    QTest::newRow("backwards") << "9-3" << QList<int>{} << false;
    QTest::newRow("negative") << "-3" << QList<int>{} << false;
    QTest::newRow("empty part") << "3,,4" << QList<int>{} << false;
    QTest::newRow("word") << "all" << QList<int>{} << false;
}

void ArgumentsTest::addressLists()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, addresses);
    QFETCH(bool, valid);
    const auto parsed = ctl::ParseAddressList(text);
    // QCOMPARE leaves the function on a mismatch, so below this a row marked valid has a list to
    // dereference.
    QCOMPARE(parsed.has_value(), valid);
    if (valid && !addresses.isEmpty())
        QCOMPARE(*parsed, addresses);
    // 0 to 254 inclusive makes 255 addresses.
    if (valid && addresses.isEmpty())
        QCOMPARE(parsed->size(), 255);
}

void ArgumentsTest::textFromBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Line feeds become CR LF, and the line break at the end is dropped.
    QTest::newRow("utf-8 with final newline") << QString("欢迎\n光临\n").toUtf8() << "欢迎\r\n光临";
    // Bytes in GBK are recognised without being told, and more than one trailing line break goes.
    QTest::newRow("gbk with crlf") << platform::toGbk("今日\r\n通知\r\n\r\n") << "今日\r\n通知";
    // The literal is split because a hex escape takes in all hex digits that follow, and a, b and
    // c are hex digits.
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF" "abc") << "abc";
    QTest::newRow("inner blank line kept") << QByteArray("a\n\nb") << "a\r\n\r\nb";
    QTest::newRow("lone cr") << QByteArray("a\rb") << "a\r\nb";
}

void ArgumentsTest::textFromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(ctl::TextFromBytes(bytes), text);
}

// Goes by the program's own list of commands, so a new command without a help line or an example
// fails here.
void ArgumentsTest::helpListsEveryCommand()
{
    const QString help = ctl::GeneralHelp();
    for (const QString &command : ctl::CommandNames()) {
        // The line break and two spaces match a command at the start of its entry, not a mention
        // within some other text.
        QVERIFY2(help.contains(QStringLiteral("\n  ") + command), qPrintable(command));
        QVERIFY(ctl::CommandHelp(command).contains(QStringLiteral("例：")));
    }
    for (const char *status : {"  2  命令行有误", "  3  输入被拒绝", "  4  串口故障", "  5  设备没有应答"})
        QVERIFY(help.contains(QString::fromUtf8(status)));
    QVERIFY(ctl::CommandHelp("nothing").isEmpty());
}

// "at" is the index of the command word, or -1 when none can be told. "options" holds what stands
// before it, one list per option together with its value.
void ArgumentsTest::commandWord_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("at");
    QTest::addColumn<QList<QStringList>>("options");
    QTest::newRow("word first") << QStringList{"agent", "--port", "COM1"} << 0 << QList<QStringList>();
    // The first "agent", at index 5, is the value of --home; the command is the second, at index
    // 6. What follows the word is not collected.
    QTest::newRow("options first")
        << QStringList{"--port", "COM1", "--baud=9600", "--dry-run", "--home", "agent", "agent", "--site", "a"} << 6
        << QList<QStringList>{{"--port", "COM1"}, {"--baud=9600"}, {"--dry-run"}, {"--home", "agent"}};
    QTest::newRow("destination and output") << QStringList{"--to", "5", "--json", "publish"} << 3
                                            << QList<QStringList>{{"--to", "5"}, {"--json"}};
    QTest::newRow("value missing") << QStringList{"--port"} << -1 << QList<QStringList>();
    QTest::newRow("no word") << QStringList{"--dry-run"} << -1 << QList<QStringList>();
    // With an unknown option it cannot be told whether the next argument is its value or the
    // command, so the search gives up.
    QTest::newRow("unknown option") << QStringList{"--broker", "mqtt://h", "sites"} << -1 << QList<QStringList>();
    QTest::newRow("flag with a value") << QStringList{"--json=1", "sites"} << -1 << QList<QStringList>();
    QTest::newRow("words only") << QStringList{"--", "agent"} << -1 << QList<QStringList>();
    QTest::newRow("nothing") << QStringList() << -1 << QList<QStringList>();
}

void ArgumentsTest::commandWord()
{
    QFETCH(QStringList, args);
    QFETCH(int, at);
    QFETCH(QList<QStringList>, options);
    const ctl::CommandStart start = ctl::FindCommandWord(args);
    // QCOMPARE wants the same type on both sides, hence the cast from the column's int.
    QCOMPARE(start.at, qsizetype(at));
    QCOMPARE(start.options, options);
}

// Parsing needs no fonts or windows, so the test runs without a display.
QTEST_GUILESS_MAIN(ArgumentsTest)
#include "test_arguments.moc"

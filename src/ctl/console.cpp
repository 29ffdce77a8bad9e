/*
 * Routes an operation's texts either to a pair of streams or, when line lists were given, into
 * those lists. Dialogs and prompts share one Console, so a progress line still standing on the
 * terminal is erased before a whole line goes to either stream. Messages and refused questions are
 * also recorded, so the caller can judge the outcome afterwards.
 */
#include "ctl/console.h"

#include "operation/port_faults.h"

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace ctl {

Console::Console(std::FILE *out, std::FILE *err) : out_(out), err_(err)
{
    // Redirected to a file or pipe, standard error gets no progress, and so no escape sequences
    // either.
    errIsTerminal_ = err_ && isatty(fileno(err_));
}

Console::Console(QStringList *outLines, QStringList *errLines) : outLines_(outLines), errLines_(errLines)
{
}

void Console::out(const QString &text)
{
    // "a\nb" becomes two entries. The early return matters: out_ is null on a console built from
    // lists.
    if (outLines_) {
        outLines_->append(text.split(QLatin1Char('\n')));
        return;
    }
    endProgress();
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out_);
    std::fflush(out_);
}

void Console::err(const QString &text)
{
    if (errLines_) {
        errLines_->append(text.split(QLatin1Char('\n')));
        return;
    }
    endProgress();
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err_);
    std::fflush(err_);
}

void Console::progress(const QString &text)
{
    if (!errIsTerminal_)
        return;
    // One line, rewritten in place.
    const QByteArray bytes = (QStringLiteral("\r\x1b[K") + text).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err_);
    std::fflush(err_);
    // The text went out without a line end, so the next out() or err() has to wipe it first.
    progressOpen_ = true;
}

void Console::endProgress()
{
    if (!progressOpen_)
        return;
    progressOpen_ = false;
    std::fputs("\r\x1b[K", err_);
    std::fflush(err_);
}

void ConsoleDialogs::message(const QString &title, const QString &text, platform::MessageIcon)
{
    // Noted before the quiet filter, so a silenced port fault still counts.
    if (title == operation::kSerialErrorTitle)
        portFault_ = true;
    messages_.append(text);
    if (quiet_ && quiet_(text))
        return;
    console_.err(title.isEmpty() ? text : QStringLiteral("%1 %2").arg(title, text));
}

bool ConsoleDialogs::question(const QString &, const QString &text, bool)
{
    if (yes_)
        return true;
    questionRefused_ = true;
    messages_.append(text);
    console_.err(kNeedsYesText + QLatin1Char('\n') + text);
    return false;
}

QString ConsoleDialogs::chooseOpenFile(const QString &, const QString &)
{
    return openFile_;
}

void ConsolePrompts::ShowPrompt(const QString &text)
{
    console_.progress(text);
}

void ConsolePrompts::FlashPrompt(const QString &text, int)
{
    if (dryRun_)
        return;
    console_.err(text);
}

void ConsolePrompts::HidePrompt()
{
    console_.endProgress();
}

void ConsolePrompts::ShowSendProgress(const QString &text)
{
    console_.progress(text);
}

void ConsolePrompts::HideSendProgress()
{
    console_.endProgress();
}

} // namespace ctl

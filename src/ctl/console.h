#pragma once
// What captionctl shows instead of the window's message boxes and prompts:
// the same texts on standard error, questions answered by --yes, the file of
// the command line in place of the file dialog.

#include "operation/prompts.h"
#include "platform/dialogs.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

namespace ctl {

// Standard output and error, UTF-8.
class Console {
public:
    Console(std::FILE *out = stdout, std::FILE *err = stderr);
    // Keeps the lines instead of printing them (a command run for the site
    // agent, whose result carries them); no progress.
    Console(QStringList *outLines, QStringList *errLines);
    void out(const QString &text);     // a line on standard output
    void err(const QString &text);     // a line on standard error
    // Progress goes to standard error only when it is a terminal.
    bool progressShown() const { return errIsTerminal_; }
    void progress(const QString &text);
    void endProgress();

private:
    std::FILE *out_ = nullptr;
    std::FILE *err_ = nullptr;
    QStringList *outLines_ = nullptr;
    QStringList *errLines_ = nullptr;
    bool errIsTerminal_ = false;
    bool progressOpen_ = false;
};

class ConsoleDialogs : public platform::Dialogs {
public:
    ConsoleDialogs(Console &console, bool answerYes) : console_(console), yes_(answerYes) {}

    void message(const QString &title, const QString &text, platform::MessageIcon icon) override;
    bool question(const QString &title, const QString &text, bool defaultYes) override;
    QString chooseOpenFile(const QString &title, const QString &filter) override;

    // Messages for which quiet(text) holds are kept but not printed.
    void setQuietWhen(std::function<bool(const QString &text)> quiet) { quiet_ = std::move(quiet); }
    // The file the next open-file choice gives.
    void setOpenFile(const QString &path) { openFile_ = path; }
    // A port fault was shown.
    bool portFaultShown() const { return portFault_; }
    // A question was left unanswered for want of --yes.
    bool questionRefused() const { return questionRefused_; }
    const QStringList &messages() const { return messages_; }

private:
    Console &console_;
    bool yes_;
    QString openFile_;
    bool portFault_ = false;
    bool questionRefused_ = false;
    QStringList messages_;
    std::function<bool(const QString &)> quiet_;
};

class ConsolePrompts : public operation::Prompts {
public:
    explicit ConsolePrompts(Console &console) : console_(console) {}
    void ShowPrompt(const QString &text) override;
    void FlashPrompt(const QString &text, int ms) override;
    void HidePrompt() override;
    // A dry run completes nothing on a device: no "操作完成".
    void setDryRun(bool dryRun) { dryRun_ = dryRun; }
    // On a terminal, the line rewritten in place, as the other progress.
    void ShowSendProgress(const QString &text) override;
    void HideSendProgress() override;

private:
    Console &console_;
    bool dryRun_ = false;
};

inline const QString kNeedsYesText = QStringLiteral("此操作需要确认，请加上 --yes：");

} // namespace ctl

#pragma once
// Progress and completion prompts of device operations.

#include <QString>

namespace operation {

class Prompts {
public:
    virtual ~Prompts() = default;
    // Shows the text until something hides it; returns at once.
    virtual void ShowPrompt(const QString &text) = 0;
    // Shows the text with a beep for ms milliseconds, then hides it.
    virtual void FlashPrompt(const QString &text, int ms) = 0;
    virtual void HidePrompt() = 0;
    // A send whose bytes take a while on the wire: where it is, in a
    // progress window, until HideSendProgress. Where there is no such
    // window, nothing.
    virtual void ShowSendProgress(const QString &text) { Q_UNUSED(text); }
    virtual void HideSendProgress() {}
};

inline const QString kDoneText = QStringLiteral("操作完成");
inline const QString kSendingText = QStringLiteral("正在发送 …");
inline const QString kSetDoneText = QStringLiteral("设置完成！");

} // namespace operation

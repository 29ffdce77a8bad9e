#include "devices/font_library.h"

#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "operation/port_faults.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace devices {

namespace {
const QByteArray kAcknowledgement(1, char(0x55));
} // namespace

QString FontSizeText(qint64 size)
{
    return QStringLiteral("字库文件的大小不对：应为%1字节（51块，每块4096字节），所选文件为%2字节。"
                          "这个文件不能下载，没有发送任何数据。")
        .arg(kFontLibraryBytes)
        .arg(size);
}

std::optional<QString> CheckFontLibrary(const QByteArray &bytes)
{
    if (bytes.size() == kFontLibraryBytes)
        return std::nullopt;
    return FontSizeText(bytes.size());
}

FontFile ChooseFontFile(operation::OperationContext &ctx)
{
    FontFile file;
    file.path = ctx.dialogs.chooseOpenFile(kFontDialogTitle, kFontFilter);
    if (file.path.isEmpty() || !QFileInfo(file.path).isFile())
        return file;
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly)) {
        ctx.dialogs.message(kFontErrorTitle, QStringLiteral("无法读取字库文件：") + file.path,
                            platform::MessageIcon::Error);
        return file;
    }
    const qint64 size = f.size();
    const QByteArray bytes = size == kFontLibraryBytes ? f.readAll() : QByteArray();
    if (size != kFontLibraryBytes || bytes.size() != kFontLibraryBytes) {
        ctx.dialogs.message(kFontErrorTitle, FontSizeText(size), platform::MessageIcon::Error);
        return file;
    }
    file.bytes = bytes;
    return file;
}

FontResult SendErase(operation::OperationContext &ctx)
{
    FontResult result;
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open() || !session.write(devlink::EraseFontLibraryCommand())) {
        result.outcome = FontOutcome::PortFault;
        return result;
    }
    const auto reply = devlink::ReadReply(ctx.link, 1, kEraseReplyLimitMs);
    // Closed either way: nothing is left waiting between the two steps.
    session.close();
    if (!session.ok()) {
        result.outcome = FontOutcome::PortFault;
        return result;
    }
    if (reply != kAcknowledgement) {
        ctx.dialogs.message(kFontErrorTitle, kEraseFailedText, platform::MessageIcon::Error);
        result.outcome = FontOutcome::NoAcknowledgement;
        return result;
    }
    result.outcome = FontOutcome::Done;
    return result;
}

FontResult SendFontBlocks(operation::OperationContext &ctx, const QByteArray &library,
                          const FontProgress &progress)
{
    FontResult result;
    if (const auto refusal = CheckFontLibrary(library)) {
        ctx.dialogs.message(kFontErrorTitle, *refusal, platform::MessageIcon::Error);
        return result;
    }
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open()) {
        result.outcome = FontOutcome::PortFault;
        return result;
    }
    for (int k = 0; k < kFontBlocks; ++k) {
        if (progress && !progress(k, kFontBlocks)) {
            session.close();
            result.failedBlock = k;
            result.outcome = session.ok() ? FontOutcome::Stopped : FontOutcome::PortFault;
            return result;
        }
        devlink::FramePart header{devlink::FontBlockHeader(quint8(k))};
        header.drainAfter = true;
        if (!session.write({header, devlink::FramePart{library.mid(k * devlink::kFontBlockSize,
                                                                   devlink::kFontBlockSize)}})) {
            result.failedBlock = k;
            result.outcome = FontOutcome::PortFault;
            return result;
        }
        if (devlink::ReadReply(ctx.link, 1, kBlockReplyLimitMs) != kAcknowledgement) {
            session.close();
            result.failedBlock = k;
            if (!session.ok()) {
                result.outcome = FontOutcome::PortFault;
                return result;
            }
            ctx.dialogs.message(kFontErrorTitle, kBlockFailedText + QString::number(k),
                                platform::MessageIcon::Error);
            result.outcome = FontOutcome::NoAcknowledgement;
            return result;
        }
        ctx.clock.pause(kAfterBlockPauseMs);
    }
    session.close();
    if (!session.ok()) {
        result.outcome = FontOutcome::PortFault;
        return result;
    }
    ctx.dialogs.message(kFontDoneTitle, kFontDoneText, platform::MessageIcon::Information);
    result.outcome = FontOutcome::Done;
    return result;
}

FontResult EraseFontLibrary(operation::OperationContext &ctx)
{
    const FontFile file = ChooseFontFile(ctx);
    if (!file.bytes) {
        FontResult result;
        result.chosenPath = file.path;
        return result;
    }
    FontResult result = SendErase(ctx);
    result.chosenPath = file.path;
    return result;
}

FontResult DownloadFontBlocks(operation::OperationContext &ctx, const FontProgress &progress)
{
    const FontFile file = ChooseFontFile(ctx);
    if (!file.bytes) {
        FontResult result;
        result.chosenPath = file.path;
        return result;
    }
    FontResult result = SendFontBlocks(ctx, *file.bytes, progress);
    result.chosenPath = file.path;
    return result;
}

QString FontProgressText(int block, int blocks)
{
    return QStringLiteral("正在下载字库：第%1块，共%2块…").arg(block + 1).arg(blocks);
}

} // namespace devices

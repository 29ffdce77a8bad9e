/*
 * Erases the devices' font library and downloads a new one from a file, as two separate operator
 * steps. Each step starts in ChooseFontFile, which reads and checks the file before a port is
 * opened, then goes on to SendErase or SendFontBlocks. These two send, count the devices'
 * acknowledgements and end with an outcome. On faults the port is closed first and its state
 * looked at next, so that a lost port is not also reported as a silent device.
 */
#include "devices/font_library.h"

#include "link/acknowledgements.h"
#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "operation/port_faults.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace devices {

QString FontSizeText(qint64 size)
{
    return QStringLiteral("字库文件太小：至少应为%1字节（51块，每块4096字节），所选文件为%2字节。"
                          "这个文件不能下载，没有发送任何数据。")
        .arg(kFontLibraryBytes)
        .arg(size);
}

std::optional<QString> CheckFontLibrary(const FontLibrary &library)
{
    // ReadFontLibrary never keeps more than this size, so equality accepts larger files, already
    // cut, and turns away only shorter ones.
    if (library.bytes.size() == kFontLibraryBytes)
        return std::nullopt;
    return FontSizeText(library.fileSize);
}

std::optional<FontLibrary> ReadFontLibrary(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = f.size();
    QByteArray bytes = f.read(kFontLibraryBytes);
    // Tells a failed read from a small file. A small file that was read completely passes here and
    // is refused later by CheckFontLibrary, with its size in the message.
    if (bytes.size() != qMin<qint64>(size, kFontLibraryBytes))
        return std::nullopt;
    return FontLibrary(std::move(bytes), size);
}

FontFile ChooseFontFile(operation::OperationContext &ctx)
{
    FontFile file;
    // The path is kept even when the library stays empty, so callers can still report which file
    // was chosen.
    file.path = ctx.dialogs.chooseOpenFile(kFontDialogTitle, kFontFilter);
    // A cancelled dialog or a path that is no file ends quietly; only an unreadable or too small
    // file gets a message.
    if (file.path.isEmpty() || !QFileInfo(file.path).isFile())
        return file;
    const auto library = ReadFontLibrary(file.path);
    if (!library) {
        ctx.dialogs.message(kFontErrorTitle, QStringLiteral("无法读取字库文件：") + file.path,
                            platform::MessageIcon::Error);
        return file;
    }
    if (const auto refusal = CheckFontLibrary(*library)) {
        ctx.dialogs.message(kFontErrorTitle, *refusal, platform::MessageIcon::Error);
        return file;
    }
    file.library = library;
    return file;
}

FontResult SendErase(operation::OperationContext &ctx, const FontProgress &progress)
{
    FontResult result;
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open() || !session.write(devlink::EraseFontLibraryCommand())) {
        result.outcome = FontOutcome::PortFault;
        return result;
    }
    // Stays empty when the caller wants no progress, and is passed on like that.
    devlink::AcknowledgementWait wait;
    if (progress) {
        // Capturing progress by reference is sound because wait is used only inside this function,
        // while the parameter is alive.
        wait = [&progress](int count, qint64 waitedMs) {
            FontProgressState state;
            state.acknowledgements = count;
            state.waitedMs = waitedMs;
            state.text = EraseProgressText(waitedMs, count);
            return progress(state);
        };
    }
    const devlink::Acknowledgements acks = devlink::ReadAcknowledgements(ctx.link, kEraseReplyLimitMs, wait);
    result.acknowledgements = acks.count;
    // Closed either way: nothing is left waiting between the two steps.
    session.close();
    // The port is checked before the acknowledgements: a lost port also leaves them incomplete,
    // and its fault has been shown already.
    if (!session.ok()) {
        result.outcome = FontOutcome::PortFault;
        return result;
    }
    // Tested before ok(), so that the operator's own stop is not reported as a failed erase.
    if (acks.stopped) {
        ctx.dialogs.message(kFontProgressTitle, kEraseStoppedText, platform::MessageIcon::Warning);
        result.outcome = FontOutcome::Stopped;
        return result;
    }
    if (!acks.ok()) {
        ctx.dialogs.message(kFontErrorTitle, kEraseFailedText, platform::MessageIcon::Error);
        result.outcome = FontOutcome::NoAcknowledgement;
        return result;
    }
    result.outcome = FontOutcome::Done;
    return result;
}

FontResult SendFontBlocks(operation::OperationContext &ctx, const FontLibrary &library,
                          const FontProgress &progress)
{
    FontResult result;
    // Checked again because the library comes from the caller. The outcome keeps its initial value
    // and nothing is sent.
    if (const auto refusal = CheckFontLibrary(library)) {
        ctx.dialogs.message(kFontErrorTitle, *refusal, platform::MessageIcon::Error);
        return result;
    }
    result.bytesNotSent = library.bytesNotSent();
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open()) {
        result.outcome = FontOutcome::PortFault;
        return result;
    }
    // -1 stands for no block yet and keeps the acknowledgement line out of the first progress
    // text.
    int previous = -1;   // the acknowledgements of the block before
    for (int k = 0; k < kFontBlocks; ++k) {
        if (progress) {
            FontProgressState state;
            state.block = k;
            state.acknowledgements = previous;
            // Before block index 3 the text names the fourth block as under way and the third as
            // acknowledged, followed by the note about a file that is cut.
            QStringList lines{FontProgressText(k, kFontBlocks)};
            if (previous >= 0)
                lines << BlockAcknowledgedText(k - 1, previous);
            if (result.bytesNotSent > 0)
                lines << FontCutText(library.fileSize);
            state.text = lines.join(QLatin1Char('\n'));
            if (!progress(state)) {
                // Closed before the dialog, so the port is not held while the operator reads it,
                // and a fault on closing takes precedence over the stop.
                session.close();
                // Block k has not been sent at this point, so k is also the number of blocks
                // already downloaded.
                result.failedBlock = k;
                if (!session.ok()) {
                    result.outcome = FontOutcome::PortFault;
                    return result;
                }
                ctx.dialogs.message(kFontProgressTitle, BlocksStoppedText(k), platform::MessageIcon::Warning);
                result.outcome = FontOutcome::Stopped;
                return result;
            }
        }
        devlink::FramePart header{devlink::FontBlockHeader(quint8(k))};
        header.drainAfter = true;
        // Header and data go out in one write call, the header marked to drain first. With blocks
        // of 4096 bytes, k = 2 takes the bytes from 8192 on.
        if (!session.write({header, devlink::FramePart{library.bytes.mid(k * devlink::kFontBlockSize,
                                                                         devlink::kFontBlockSize)}})) {
            result.failedBlock = k;
            result.outcome = FontOutcome::PortFault;
            return result;
        }
        // The first block waits out the guard and so counts the devices;
        // later ones end as soon as as many have answered. The last one waits
        // out the guard again: a wrong byte after it would otherwise be left
        // unread behind "下载完成".
        const bool fullGuard = k == 0 || k == kFontBlocks - 1;
        // The last argument is the number of answers that ends the wait early; 0 asks for the full
        // wait. It uses the highest count so far, so one block with fewer answers does not lower
        // what later blocks wait for.
        const devlink::Acknowledgements acks = devlink::ReadAcknowledgements(
            ctx.link, kBlockReplyLimitMs, {}, fullGuard ? 0 : result.mostAcknowledgements);
        if (!acks.ok()) {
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
        // The first block sets the minimum, since the initial value would otherwise win. Counts of
        // 3, 2, 3 end as 2 here and 3 in mostAcknowledgements, which shows that a device missed a
        // block.
        result.acknowledgements = k == 0 ? acks.count : qMin(result.acknowledgements, acks.count);
        result.mostAcknowledgements = qMax(result.mostAcknowledgements, acks.count);
        previous = acks.count;
        ctx.clock.pause(kAfterBlockPauseMs);
    }
    session.close();
    // A fault that shows up by the time of closing must still prevent the success message.
    if (!session.ok()) {
        result.outcome = FontOutcome::PortFault;
        return result;
    }
    ctx.dialogs.message(kFontDoneTitle, kFontDoneText, platform::MessageIcon::Information);
    result.outcome = FontOutcome::Done;
    return result;
}

FontResult EraseFontLibrary(operation::OperationContext &ctx, const FontProgress &progress)
{
    // The file is asked for before erasing, though its bytes are not sent in this step: without a
    // usable file for the second step, the devices keep their fonts.
    const FontFile file = ChooseFontFile(ctx);
    if (!file.library) {
        FontResult result;
        result.chosenPath = file.path;
        return result;
    }
    FontResult result = SendErase(ctx, progress);
    result.chosenPath = file.path;
    // The other outcomes have been reported by SendErase or the session, so only success is
    // announced here.
    if (result.outcome == FontOutcome::Done)
        ctx.dialogs.message(kFontDoneTitle, EraseDoneText(result.acknowledgements),
                            platform::MessageIcon::Information);
    return result;
}

FontResult DownloadFontBlocks(operation::OperationContext &ctx, const FontProgress &progress)
{
    const FontFile file = ChooseFontFile(ctx);
    if (!file.library) {
        FontResult result;
        result.chosenPath = file.path;
        return result;
    }
    FontResult result = SendFontBlocks(ctx, *file.library, progress);
    // Set afterwards, because SendFontBlocks returns a fresh result that knows nothing of the
    // path.
    result.chosenPath = file.path;
    return result;
}

QString FontProgressText(int block, int blocks)
{
    return QStringLiteral("正在下载字库：第%1块，共%2块…").arg(block + 1).arg(blocks);
}

QString EraseProgressText(qint64 waitedMs, int acknowledgements)
{
    // Both times are cut to whole seconds: 3700 ms waited prints 3.
    return QStringLiteral("正在擦除设备中的字库，最长等待%1秒…\n已等待%2秒，收到%3个应答")
        .arg(kEraseReplyLimitMs / 1000)
        .arg(waitedMs / 1000)
        .arg(acknowledgements);
}

QString BlockAcknowledgedText(int block, int acknowledgements)
{
    // The block counts from 0 and is printed from 1, as in FontProgressText.
    return QStringLiteral("第%1块收到%2个应答").arg(block + 1).arg(acknowledgements);
}

QString FontCutText(qint64 fileSize)
{
    // Meant for files longer than the library: 210000 bytes leave 1104 unsent after the 208896 of
    // the 51 blocks. For a shorter file the remainder would be negative, so the caller tests
    // bytesNotSent first.
    return QStringLiteral("文件共%1字节，只发送前51块（%2字节），其余%3字节不发送")
        .arg(fileSize)
        .arg(kFontLibraryBytes)
        .arg(fileSize - kFontLibraryBytes);
}

QString EraseDoneText(int acknowledgements)
{
    return QStringLiteral("字库擦除完成，收到%1个应答。\n"
                          "请现在进行第二步：点第二个“下载字库”，选择同一个字库文件，把字库下载到设备。")
        .arg(acknowledgements);
}

QString BlocksStoppedText(int blocksSent)
{
    // This takes a count, not an index, so nothing is added: stopping before block index 5 prints
    // 5.
    return QStringLiteral("已停止下载（已下载%1块，共51块）。设备中的字库现在不完整，"
                          "必须重新下载字库：先擦除，再下载。")
        .arg(blocksSent);
}

} // namespace devices

#pragma once
// Runs one captionctl command: sets up the link and the settings as the
// window does, calls the same operation the window's button calls, and
// turns its outcome into the output and the exit status.

#include "ctl/arguments.h"
#include "ctl/command_files.h"
#include "ctl/console.h"

#include <QByteArray>
#include <functional>

namespace ctl {

// Standard input, for TEXT "-"; tests give their own.
using InputReader = std::function<QByteArray()>;

// received: the files a command from the broker carries; then no file of
// this PC is opened. lineBaud: the rate the command left the line at (a baud
// change, a readback that found the devices), 0 when it set up no line.
int RunCommand(const Invocation &invocation, Console &console, const InputReader &readInput,
               const CommandFiles *received = nullptr, int *lineBaud = nullptr);

// Text from the command line's bytes: UTF-8 when it is valid UTF-8,
// otherwise GBK. Line ends become CR LF; the line breaks at the end of a
// file or of standard input are not part of the text.
QString TextFromBytes(const QByteArray &bytes);

} // namespace ctl

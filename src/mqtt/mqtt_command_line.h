#pragma once
// The command words of captionctl that go through a broker: agent, publish
// and sites, with their options.

#include <QString>
#include <QStringList>

namespace ctl {
class Console;
}

namespace mqtt {

bool IsMqttCommand(const QString &word);

// args without the program's name: the command word, with the common
// options captionctl takes before any command in front of it. The agent runs
// until it is asked to stop.
int RunMqttCommandLine(const QStringList &args, ctl::Console &console);

QString MqttCommandHelp(const QString &command);

} // namespace mqtt

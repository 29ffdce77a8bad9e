#include "platform/stop_request.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

// A signal handler may only write to a pipe; the event loop reads it.
int stopPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(stopPipe[1], &c, 1);
}

} // namespace

void OnStopRequest(QObject *context, std::function<void()> onStop)
{
    if (stopPipe[0] >= 0 || ::pipe(stopPipe) != 0)
        return;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    auto *notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onStop = std::move(onStop)] {
        char c;
        [[maybe_unused]] const auto n = ::read(stopPipe[0], &c, 1);
        onStop();
    });
}

} // namespace platform

#include "platform/stop_request.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <windows.h>

namespace platform {

namespace {

QPointer<QObject> stopContext;
std::function<void()> stopAction;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD)
{
    if (!stopContext)
        return FALSE;
    QMetaObject::invokeMethod(stopContext.data(), [] { stopAction(); }, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

void OnStopRequest(QObject *context, std::function<void()> onStop)
{
    if (stopContext)
        return;
    stopContext = context;
    stopAction = std::move(onStop);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace platform

#pragma once
// The system asking a command-line program to stop: SIGTERM or SIGINT on
// Linux, Ctrl+C, Ctrl+Break or the console closing on Windows.

#include <functional>

class QObject;

namespace platform {

// From then on, onStop runs in context's thread, from its event loop, each
// time such a request comes. One receiver per process.
void OnStopRequest(QObject *context, std::function<void()> onStop);

} // namespace platform

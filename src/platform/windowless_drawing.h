#pragma once
// Drawing text and pictures in a program that shows no window.

namespace platform {

// Call before the QGuiApplication exists. Linux: the offscreen platform
// unless one was chosen, as there may be no display at all. Windows: its own
// platform, which needs no desktop to draw and has the system's fonts
// (the offscreen one there has none).
void UseWindowlessDrawing();

} // namespace platform

#pragma once
// The window style draws group-box frames from a small picture that it reads
// with the general image reader. That reader first asks every image-format
// plugin of the system whether it reads the format, which loads them all
// during the first paint. Reading the picture ahead with the built-in reader
// alone, into the cache the style looks in, keeps the plugins unloaded until
// a picture of the operator's own needs them.

namespace widgets {

// Call once the application object exists, before the first window shows.
// Harmless where the style draws its frames otherwise.
void PrepareStyleImages();

} // namespace widgets

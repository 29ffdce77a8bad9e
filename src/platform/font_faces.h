#pragma once
// The faces the program's own texts are drawn in, as this system names them.

#include <QStringList>

#include <thread>

namespace platform {

// The Song-style face, best first: the Windows fonts (SimSun and friends) or
// the Linux ones of the same style. Qt takes the first installed one and
// falls back to any face with the characters when none is.
QStringList SongFaceFamilies();

// Reads the system's font configuration, which Qt's font database reads on
// its first use, on a thread of its own from construction: it then goes on
// while the application object connects to the display. Where the system
// has no such configuration to read ahead, nothing is started.
class FontConfigurationReader {
public:
    FontConfigurationReader();
    ~FontConfigurationReader() { wait(); }
    FontConfigurationReader(const FontConfigurationReader &) = delete;
    FontConfigurationReader &operator=(const FontConfigurationReader &) = delete;

    // Until it is read. Call it before the first text is measured, or the
    // font database reads the configuration a second time meanwhile.
    void wait()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // A reading was started.
    bool started() const { return started_; }

private:
    std::thread thread_;
    bool started_ = false;
};

} // namespace platform

#pragma once
// "Reading archives: 120 of 10000" on a terminal, redrawn at most ten times a
// second; nothing when standard error is not a terminal.

#include "CliConsole.h"
#include "uMessageCodes.h"
#include "uTranslation.h"

#include <QTextStream>

#include <chrono>
#include <cstddef>

class TArchiveReadProgress {
public:
    TArchiveReadProgress() : enabled_(StderrIsTerminal()) {}
    ~TArchiveReadProgress() { Finish(); }
    TArchiveReadProgress(const TArchiveReadProgress&) = delete;
    TArchiveReadProgress& operator=(const TArchiveReadProgress&) = delete;

    void Update(std::size_t done, std::size_t total)
    {
        if (!enabled_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (drawn_ && done < total && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        drawn_ = true;
        QTextStream(stderr) << '\r' << MessageText(msg::RegisterReading).arg(done).arg(total) << Qt::flush;
    }
    // Ends the line, so that what follows starts on its own.
    void Finish()
    {
        if (drawn_)
            QTextStream(stderr) << '\n' << Qt::flush;
        drawn_ = false;
    }

private:
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_;
};

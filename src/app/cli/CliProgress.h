#pragma once
// "Reading archives: 120 of 10000" (or another message of the same two
// numbers) on a terminal, redrawn at most ten times a second; nothing when
// standard error is not a terminal.

#include "CliConsole.h"
#include "uMessageCodes.h"
#include "uTranslation.h"

#include <QTextStream>

#include <chrono>
#include <cstddef>

class TArchiveReadProgress {
public:
    explicit TArchiveReadProgress(int message = msg::RegisterReading)
        : enabled_(StderrIsTerminal()), message_(message)
    {
    }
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
        QTextStream(stderr) << '\r' << MessageText(message_).arg(done).arg(total) << Qt::flush;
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
    int message_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_;
};

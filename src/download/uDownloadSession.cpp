/*
 * Runs one download over a list of port names and stops at the first port that returns ok, or at a
 * cancel. Each port run resets the per-port flags, opens the port, opens and reads the data file
 * (progress goes through ReportProgress), checks its declared length and runs the validate hook.
 * It then moves state_ from Running to Committed, and Finish spools a durable copy before choosing
 * the delete (83h) or keep (84h) end command. state_ is the only state shared with other threads:
 * Cancel can win only while it is Running. Execute decides at the end whether the stream is handed
 * over, and derives linkResult_.
 */
#include "uDownloadSession.h"

#include "uArdoVexa.h"
#include "uContainerSplit.h"

#include <exception>

namespace {

constexpr std::uint8_t kSelectorDataFile = 0x01;

// Inclusive range: 3 and 5 give COM3, COM4, COM5. A first above last gives an empty list, so
// Execute's loop never runs and its result stays kResultBadFrame.
std::vector<std::string> ComNames(int first, int last)
{
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n)
        names.push_back("COM" + std::to_string(n));
    return names;
}

} // namespace

TDownloadSession::TDownloadSession(ISerialPort& port, int firstPort, int lastPort, bool keepData,
                                   TDownloadHooks hooks)
    : port_(port), portNames_(ComNames(firstPort, lastPort)), keepData_(keepData), hooks_(std::move(hooks))
{
}

TDownloadSession::TDownloadSession(ISerialPort& port, std::string portName, bool keepData, TDownloadHooks hooks)
    : port_(port), portNames_{std::move(portName)}, keepData_(keepData), hooks_(std::move(hooks))
{
}

void TDownloadSession::Cancel()
{
    State expected = State::Running;
    // Moves only from Running, so a Cancel after the commit, or a second Cancel, changes nothing.
    state_.compare_exchange_strong(expected, State::Cancelled);
}

void TDownloadSession::Log(const std::string& line) const
{
    if (hooks_.log)
        hooks_.log(line);
}

int TDownloadSession::Execute()
{
    state_ = State::Running;
    progress_ = 0;
    spoolFile_.clear();
    spoolError_.clear();
    portError_.clear();
    // A fresh stream each run, so data_ is never null here even after the owner took the last one
    // with TakeData.
    data_ = std::make_unique<TMemoryStream>();
    int result = kResultBadFrame;
    for (const std::string& name : portNames_) {
        // A port that failed half-way must leave no bytes behind for the next.
        data_->Clear();
        result = DownloadFromPort(name);
        // Any other failure tries the next port, so the result is the code of the last port tried.
        if (result == kResultOk || Cancelled())
            break;
    }
    if (result == kResultOk && Cancelled())
        result = kResultCancelled;
    // wholeFile_ describes only the last port, because DownloadFromPort resets it. The handed-over
    // stream is rewound for its reader.
    if (result == kResultCancelled || !wholeFile_)
        data_.reset();
    else
        data_->SetPosition(0);
    result_ = result;
    // A silent open makes ReadAndFinish return kResultBadFrame with silentOpen_ set, so Result()
    // is -1 while LinkResult() is kResultNoAnswer.
    linkResult_ = silentOpen_ && result == kResultBadFrame ? kResultNoAnswer : result;
    return result;
}

void TDownloadSession::ReportProgress(std::int32_t total, std::int32_t received, bool& cancel)
{
    int progress = 0;
    if (total > 0) {
        // Scaled to 0..255. For example, 512 of 1024 gives 127.5, which becomes 127. A received
        // count above the total clamps to 255, and a total of 0 or less gives 0.
        const double share = static_cast<double>(received) / static_cast<double>(total) * 255.0;
        progress = share >= 255.0 ? 255 : share <= 0.0 ? 0 : static_cast<int>(share);
    }
    progress_ = progress;
    total_ = total;
    received_ = received;
    // The read loop's only cancel signal: it is read again from state_ after every block.
    cancel = Cancelled();
    if (hooks_.progress)
        hooks_.progress(progress, received, total);
}

int TDownloadSession::DownloadFromPort(const std::string& name)
{
    portError_.clear();
    portInUse_ = false;
    silentOpen_ = false;
    wholeFile_ = false;
    checked_ = false;
    endCommand_ = 0;
    endConfirmed_ = false;
    auto failed = [&](const std::exception& e) {
        portError_ = e.what();
        // Whether the port was held elsewhere is told only by the exception's dynamic type.
        portInUse_ = dynamic_cast<const EPortInUse*>(&e) != nullptr;
        Log(name + ": " + portError_);
        return kResultBadFrame;
    };
    TPortGuard guard(port_);
    try {
        guard.Open(name);
    } catch (const std::exception& e) {
        return failed(e);
    }
    try {
        // A throw anywhere in the exchanges, including the end command in Finish, ends this port
        // with kResultBadFrame.
        return ReadAndFinish();
    } catch (const std::exception& e) {
        // A failed write or a lost line: nothing of this run can be trusted.
        return failed(e);
    }
}

int TDownloadSession::ReadAndFinish()
{
    if (Cancelled())
        return kResultCancelled;
    std::uint16_t value1 = 0;
    std::uint16_t value2 = 0;
    if (const int code = OpenDataFile(kSelectorDataFile, port_, value1, value2); code != kResultOk) {
        silentOpen_ = code == kResultNoAnswer;
        // Folded into kResultBadFrame so Execute moves on to the next port. silentOpen_ keeps the
        // distinction for LinkResult.
        return silentOpen_ ? kResultBadFrame : code;
    }
    if (Cancelled())
        return kResultCancelled;

    const int read = ReadDataFile(*data_, port_, [this](std::int32_t total, std::int32_t received, bool& cancel) {
        ReportProgress(total, received, cancel);
    });
    if (Cancelled())
        return kResultCancelled;
    const auto keepInVexa = [this] {
        // The Vexa must keep the only copy; the read's outcome is what the
        // user is told, whatever becomes of this request.
        try {
            FinishAndKeep(port_);
        } catch (const std::exception& e) {
            Log(e.what());
        }
    };
    // Any read outcome but the normal end sends the keep command and returns the read's own code.
    if (read != kResultEndOfFile) {
        keepInVexa();
        return read;
    }
    // Set before the length and validity checks, so a damaged or unchecked file is still handed to
    // the owner.
    wholeFile_ = true;
    // The Vexa said its file ended, but short of the length it declared:
    // whatever it did not send must stay in it, however sound the rest.
    if (DataFileLength(data_->Bytes()).Fit() == TDeclaredFit::Short) {
        Log("the data file ends before the length it declares");
        keepInVexa();
        return kResultBadDataFile;
    }

    bool valid = false;
    try {
        // A missing validate hook counts as a failed check, and so does a throwing one. In both
        // cases no end command goes out and endCommand_ stays 0.
        valid = hooks_.validate && hooks_.validate(*data_);
    } catch (const std::exception& e) {
        Log(e.what());
    }
    checked_ = valid;
    if (!valid)
        return kResultBadDataFile;

    // From here a cancel no longer counts: the Vexa may delete its copy.
    State expected = State::Running;
    // The commit point. If a Cancel got in first, the state is no longer Running and the run ends
    // cancelled without any end command.
    if (!state_.compare_exchange_strong(expected, State::Committed))
        return kResultCancelled;
    return Finish();
}

int TDownloadSession::Finish()
{
    // With keepData_ set, no spool copy is attempted and the keep command goes out directly.
    bool deleteInVexa = !keepData_;
    if (deleteInVexa) {
        TSpoolOutcome spool;
        try {
            if (hooks_.spool)
                spool = hooks_.spool(data_->Bytes());
            else
                spool.error = "no place for a durable copy";
        } catch (const std::exception& e) {
            // A throwing spool hook counts as a failed copy, with the exception's text as its
            // reason.
            spool = {false, {}, e.what()};
        }
        if (spool.ok) {
            spoolFile_ = spool.path;
        } else {
            spoolError_ = spool.error;
            // Without a durable copy the delete turns into keep, so the Vexa keeps its data.
            deleteInVexa = false;
            Log("spool: " + spool.error);
        }
    }
    // Noted first: the line may go while the Vexa answers.
    endCommand_ = deleteInVexa ? 0x83 : 0x84;
    // endConfirmed_ is true only for kResultOk. If the exchange throws, endCommand_ is already
    // set, endConfirmed_ stays false, and the exception reaches DownloadFromPort.
    const int code = deleteInVexa ? FinishAndDelete(port_) : FinishAndKeep(port_);
    endConfirmed_ = code == kResultOk;
    return code;
}

/*
 * Runs one download session on its own thread and brings its result back to the owner's thread.
 * The session is built with hooks bound to this object: validation goes to Check, spooling to
 * Spool, progress becomes the DownloadProgress signal and log lines go to the lcDownload debug
 * category. run only executes the session, and the finished signal is queued to OnFinished, which
 * emits Completed and may schedule deletion. TakeOutcome gathers the session's results with this
 * object's own. When confirmedCopy_ names a file, Check compares the download with it and Spool
 * hands it back instead of writing a new spool file.
 */
#include "uThreadDownload.h"

#include "uSpool.h"

#include <QFile>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDownload, "pellkit.download")

TThreadDownload::TThreadDownload(int firstPort, ISerialPort& port, bool keepData, int lastPort, QObject* parent)
    : QThread(parent), session_(port, firstPort, lastPort, keepData, Hooks()), spoolDirectory_(DefaultSpoolDirectory())
{
    // Queued: the owner's handlers run on its own thread, after Execute.
    connect(this, &QThread::finished, this, &TThreadDownload::OnFinished, Qt::QueuedConnection);
}

TThreadDownload::TThreadDownload(const QString& portName, ISerialPort& port, bool keepData, QObject* parent)
    : QThread(parent), session_(port, portName.toStdString(), keepData, Hooks()),
      spoolDirectory_(DefaultSpoolDirectory())
{
    connect(this, &QThread::finished, this, &TThreadDownload::OnFinished, Qt::QueuedConnection);
}

// The lambdas capture this; the session calls them only while Execute runs on the worker thread.
TDownloadHooks TThreadDownload::Hooks()
{
    return TDownloadHooks{
        .validate = [this](TMemoryStream& data) { return Check(data); },
        .spool = [this](std::span<const std::uint8_t> data) { return Spool(data); },
        .progress = [this](int progress, std::int32_t received,
                           std::int32_t total) { emit DownloadProgress(progress, received, total); },
        .log = [this](const std::string& line) { DebugLog(QString::fromLocal8Bit(line)); },
    };
}

TThreadDownload::~TThreadDownload()
{
    // The thread must stop before the members that the hooks capture are destroyed, so Cancel
    // comes first and wait blocks until run has returned.
    Cancel();
    wait();
}

void TThreadDownload::DebugLog(const QString& text) { qCDebug(lcDownload).noquote() << text; }

bool TThreadDownload::Check(TMemoryStream& data)
{
    // With a confirmed copy, the data passes only when it equals that file byte for byte; a failed
    // open, a read error or a size mismatch rejects it.
    if (!confirmedCopy_.isEmpty()) {
        QFile copy(confirmedCopy_);
        if (!copy.open(QIODevice::ReadOnly))
            return false;
        const QByteArray kept = copy.readAll();
        const auto bytes = data.Bytes();
        return copy.error() == QFileDevice::NoError && static_cast<std::size_t>(kept.size()) == bytes.size() &&
               std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(kept.constData()));
    }
    // Without a confirmed copy, every download passes when checkData_ is false; otherwise
    // ValidateContainer must return 0.
    return !checkData_ || ValidateContainer(*this, data) == 0;
}

TSpoolOutcome TThreadDownload::Spool(std::span<const std::uint8_t> data)
{
    // The confirmed copy stands as the spool file, so no second copy is written.
    if (!confirmedCopy_.isEmpty())
        return {true, confirmedCopy_.toStdString(), {}};
    const TSpoolWrite spool = WriteSpool(data, spoolDirectory_);
    return {spool.ok, spool.path.toStdString(), spool.error.toLocal8Bit().toStdString()};
}

TDownloadOutcome TThreadDownload::TakeOutcome()
{
    TDownloadOutcome outcome;
    outcome.result = Result();
    outcome.linkResult = session_.LinkResult();
    outcome.data = TakeData();
    outcome.checked = session_.Checked();
    outcome.endCommand = session_.EndCommand();
    outcome.endConfirmed = session_.EndConfirmed();
    outcome.spoolFile = SpoolFile();
    outcome.spoolError = SpoolError();
    outcome.portError = PortError();
    outcome.portInUse = session_.PortInUse();
    return outcome;
}

void TThreadDownload::run() { session_.Execute(); }

void TThreadDownload::OnFinished()
{
    // The queued connection means this runs on the owner's thread, and deleteLater comes after the
    // emit so that handlers of Completed can still use the object.
    emit Completed(this);
    if (autoDelete_)
        deleteLater();
}

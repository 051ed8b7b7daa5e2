/*
 * Drives a serial line through a QSerialPort kept on a dedicated QThread. It also offers helpers
 * that map user port names to devices, list the ports, and check device permissions. The
 * constructor starts the thread and creates the port there. Each public call that touches the port
 * runs on that thread through OnPortThread, which blocks the caller and rethrows whatever the work
 * threw. Incoming data and line-loss errors arrive as Qt signals on the port thread and reach
 * handlers that any thread may replace under handlerMutex_. Once OnError sets lostReason_, every
 * Write fails at once until Open clears it.
 */
#include "uQtSerialPort.h"

#include "uSettingsStore.h"

#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <vector>

#ifndef Q_OS_WIN
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A frame leaves in well under a second at 57600 baud; a line that takes
// this long to drain is not going to.
constexpr int kWriteTimeoutMs = 5000;

std::string Text(const QString& s) { return s.toLocal8Bit().toStdString(); }

} // namespace

// Elsewhere, "com3" (any case, spaces around it ignored) first takes the setting "Ports/COM3".
// Failing that, it maps to /dev/ttyS2. COM0 with no setting comes back unchanged.
QString ResolvePortName(const QString& name)
{
#ifdef Q_OS_WIN
    return name;
#else
    static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,9})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(name.trimmed());
    if (!m.hasMatch())
        return name;
    const int n = m.captured(1).toInt();
    const QString key = QStringLiteral("Ports/COM%1").arg(n);
    if (const QString mapped = UserSettings()->value(key).toString(); !mapped.isEmpty())
        return mapped;
    if (n < 1)
        return name;
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

QList<TDetectedPort> DetectedSerialPorts()
{
    QList<TDetectedPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        const QString device = info.portName();
#else
        // Windows lists ports by their bare name, such as COM7; other systems use the full device
        // path, which is what Open passes to QSerialPort.
        const QString device = info.systemLocation();
#endif
        // When the system gives no description, the manufacturer is used instead, and that may be
        // empty too.
        const QString description = info.description().isEmpty() ? info.manufacturer() : info.description();
        ports.push_back({device, description.trimmed()});
    }
    std::sort(ports.begin(), ports.end(), [](const TDetectedPort& a, const TDetectedPort& b) {
        return QString::compare(a.device, b.device, Qt::CaseInsensitive) < 0;
    });
    return ports;
}

bool PortAccessDenied(const QString& name)
{
#ifdef Q_OS_WIN
    (void)name;
    return false;
#else
    const QByteArray device = QFile::encodeName(ResolvePortName(name));
    // True only when the device exists but read-write access fails with EACCES. A missing device,
    // or a failure for any other reason, gives false. Short-circuiting ensures errno comes from
    // the second access call.
    return !device.isEmpty() && ::access(device.constData(), F_OK) == 0 &&
           ::access(device.constData(), R_OK | W_OK) != 0 && errno == EACCES;
#endif
}

QString DeviceGroup(const QString& name)
{
#ifdef Q_OS_WIN
    (void)name;
    return {};
#else
    const QByteArray device = QFile::encodeName(ResolvePortName(name));
    struct stat st {};
    if (device.isEmpty() || ::stat(device.constData(), &st) != 0)
        return {};
    constexpr mode_t kReadWrite = S_IRGRP | S_IWGRP;
    // The group must have both read and write bits; a device with group 0 also yields no name.
    if ((st.st_mode & kReadWrite) != kReadWrite || st.st_gid == 0)
        return {};
    // The buffer starts at the system's hint, or 4096 bytes, and doubles on each ERANGE up to 1
    // MiB.
    const long hint = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
    group entry {};
    group* found = nullptr;
    int rc = 0;
    while ((rc = ::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found || !found->gr_name)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
#endif
}

// context_ lives on the port thread, so work invoked on it runs there. The port is created by that
// work so that it, too, belongs to the port thread.
TQtSerialPort::TQtSerialPort()
{
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("serial port"));
    context_ = new QObject;
    context_->moveToThread(thread_);
    thread_->start();
    OnPortThread([this] { CreatePort(); });
}

// The port is deleted and the handlers cleared on the port thread before the thread stops, so no
// signal can call back into this half-destroyed object.
TQtSerialPort::~TQtSerialPort()
{
    OnPortThread([this] {
        delete port_;
        port_ = nullptr;
        std::lock_guard lock(handlerMutex_);
        receive_ = nullptr;
        error_ = nullptr;
    });
    thread_->quit();
    thread_->wait();
    delete context_;
    delete thread_;
}

// On the port thread itself, the work runs directly, because a blocking queued call to the same
// thread would deadlock. Exceptions are caught there and rethrown here, in the caller's thread.
template <class F> void TQtSerialPort::OnPortThread(F&& f)
{
    if (QThread::currentThread() == thread_) {
        f();
        return;
    }
    std::exception_ptr failure;
    const bool ran = QMetaObject::invokeMethod(
        context_,
        [&] {
            try {
                f();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!ran)
        throw ESerialPort("the serial port's thread is not running");
    if (failure)
        std::rethrow_exception(failure);
}

void TQtSerialPort::CreatePort()
{
    port_ = new QSerialPort;
    // Using context_ as the receiver makes both lambdas run on the port thread.
    QObject::connect(port_, &QSerialPort::readyRead, context_, [this] { OnReadyRead(); });
    QObject::connect(port_, &QSerialPort::errorOccurred, context_,
                     [this](QSerialPort::SerialPortError e) { OnError(static_cast<int>(e)); });
}

void TQtSerialPort::OnReadyRead()
{
    // Reads until the port has nothing left. The handler gets one chunk at a time, under the lock,
    // in arrival order.
    while (port_ && port_->bytesAvailable() > 0) {
        const QByteArray bytes = port_->readAll();
        if (bytes.isEmpty())
            break;
        std::lock_guard lock(handlerMutex_);
        if (receive_)
            receive_(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                   static_cast<std::size_t>(bytes.size())));
    }
}

void TQtSerialPort::OnError(int error)
{
    const auto e = static_cast<QSerialPort::SerialPortError>(error);
    // Only resource and read errors mean the line is lost.
    if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError)
        return; // open and write failures are thrown by their calls
    // A loss is reported once, and only for a port that is open.
    if (!lostReason_.empty() || !port_ || !port_->isOpen())
        return;
    lostReason_ = Text(device_ + QStringLiteral(": the line was lost (") + port_->errorString()
                       + QLatin1Char(')'));
    // Closed later: QSerialPort is still inside its own notification here.
    QMetaObject::invokeMethod(
        context_,
        [this] {
            if (port_ && !lostReason_.empty()) {
                port_->close();
                open_ = false;
            }
        },
        Qt::QueuedConnection);
    // The error handler gets the same text that later Write calls throw.
    std::lock_guard lock(handlerMutex_);
    if (error_)
        error_(lostReason_);
}

void TQtSerialPort::SetName(const std::string& name)
{
    std::lock_guard lock(nameMutex_);
    name_ = name;
}

std::string TQtSerialPort::Name() const
{
    std::lock_guard lock(nameMutex_);
    return name_;
}

void TQtSerialPort::Open()
{
    // The name is read and resolved on the caller's thread before the work moves to the port
    // thread.
    const QString device = ResolvePortName(QString::fromStdString(Name()));
    OnPortThread([&] {
        // Opening an open port closes it first. Clearing lostReason_ lets Write work again after a
        // lost line.
        if (port_->isOpen())
            port_->close();
        lostReason_.clear();
        device_ = device;
        port_->setPortName(device);
        port_->setBaudRate(QSerialPort::Baud57600);
        port_->setDataBits(QSerialPort::Data8);
        port_->setParity(QSerialPort::NoParity);
        port_->setStopBits(QSerialPort::OneStop);
        port_->setFlowControl(QSerialPort::NoFlowControl);
        if (!port_->open(QIODevice::ReadWrite)) {
            const QString reason = device + QStringLiteral(": ") + port_->errorString();
            // Another program's lock file or exclusive open comes back as a
            // permission error; a user the device admits is not refused for
            // want of permission.
            if (port_->error() == QSerialPort::PermissionError && !PortAccessDenied(device))
                throw EPortInUse(Text(reason + QStringLiteral(" (in use by another program)")));
            throw ESerialPort(Text(reason));
        }
        // A pseudo-terminal has no modem lines: that is no reason to fail.
        auto lineOn = [&](bool ok) {
            if (ok)
                return;
            if (port_->error() == QSerialPort::UnsupportedOperationError) {
                port_->clearError();
                return;
            }
            const std::string reason = Text(device + QStringLiteral(": ") + port_->errorString());
            port_->close();
            throw ESerialPort(reason);
        };
        lineOn(port_->setDataTerminalReady(true));
        lineOn(port_->setRequestToSend(true));
        // An answer left from an earlier run (killed mid-block) would be taken
        // for the answer to our first request, and every frame after it.
        if (!port_->clear(QSerialPort::Input) && port_->error() == QSerialPort::UnsupportedOperationError)
            port_->clearError();
        // open_ is atomic, so IsOpen can read it from any thread without a trip to the port
        // thread.
        open_ = true;
    });
}

void TQtSerialPort::Close()
{
    // lostReason_ is kept here, so after a lost line Write keeps giving the loss as its reason
    // until the next Open.
    OnPortThread([this] {
        if (port_->isOpen())
            port_->close();
        port_->clearError();
        open_ = false;
    });
}

bool TQtSerialPort::IsOpen() const { return open_; }

void TQtSerialPort::Write(std::span<const std::uint8_t> bytes)
{
    OnPortThread([&] {
        // The loss is checked before the open state, because the queued close from OnError leaves
        // the port closed and the loss is the better reason.
        if (!lostReason_.empty())
            throw ESerialPort(lostReason_);
        if (!port_->isOpen())
            throw ESerialPort(Text(device_ + QStringLiteral(": the port is not open")));
        const auto size = static_cast<qint64>(bytes.size());
        const qint64 queued = port_->write(reinterpret_cast<const char*>(bytes.data()), size);
        auto fail = [&](const QString& what) {
            throw ESerialPort(Text(device_ + QStringLiteral(": ") + what));
        };
        // A write that queues fewer bytes than given fails at once.
        if (queued != size)
            fail(port_->errorString());
        // Blocks until every byte has drained. Each wait may last up to 5 s, and a failed wait
        // after a loss reports the loss.
        while (port_->bytesToWrite() > 0) {
            if (!port_->waitForBytesWritten(kWriteTimeoutMs)) {
                if (!lostReason_.empty())
                    throw ESerialPort(lostReason_);
                fail(port_->error() == QSerialPort::TimeoutError ? QStringLiteral("write timed out")
                                                                 : port_->errorString());
            }
        }
    });
}

void TQtSerialPort::SetReceiveHandler(ReceiveHandler handler)
{
    // The mutex is recursive, so a handler running on the port thread may replace a handler
    // without deadlocking.
    std::lock_guard lock(handlerMutex_);
    receive_ = std::move(handler);
}

void TQtSerialPort::SetErrorHandler(ErrorHandler handler)
{
    std::lock_guard lock(handlerMutex_);
    error_ = std::move(handler);
}

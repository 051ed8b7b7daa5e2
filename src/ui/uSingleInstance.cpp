#include "uSingleInstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <utility>

namespace {

// A request longer than this is no list of files: it is dropped.
constexpr qint64 kMaxRequest = 1024 * 1024;
// A client that never finishes its request is not waited on for longer.
constexpr int kRequestTimeoutMs = 5000;
const QByteArray kEnd = QByteArrayLiteral("\n\n");
const QByteArray kTaken = QByteArrayLiteral("ok\n");

} // namespace

TSingleInstance::TSingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    // A hash of the home folder as well: two users of one name on different
    // machines sharing a temporary folder stay apart, and the name stays short.
    const QByteArray home = QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("pellkit-%1-%2").arg(user, QString::fromLatin1(home.left(12)));
}

bool TSingleInstance::HandOver(const QStringList& files, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray request;
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        // A name with a line break cannot travel on a line: it would be two files.
        if (!path.contains(QLatin1Char('\n')))
            request += path.toUtf8() + '\n';
    }
    request += files.isEmpty() ? kEnd : QByteArrayLiteral("\n");
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (!answer.endsWith('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer == kTaken;
}

bool TSingleInstance::Listen()
{
    if (server_)
        return server_->isListening();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    // A program that answers there keeps its name (listening would take
    // it over); a socket nobody answers on was left by one that ended
    // without closing it.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(name_);
    return server_->listen(name_);
}

bool TSingleInstance::Listening() const { return server_ && server_->isListening(); }

void TSingleInstance::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        Read(socket);
    }
}

void TSingleInstance::Read(QLocalSocket* socket)
{
    // The request so far, kept on the socket until its empty line.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (request.size() > kMaxRequest) {
        socket->abort();
        return;
    }
    if (!(request == "\n" || request.endsWith(kEnd))) {
        socket->setProperty("request", request);
        return;
    }
    socket->setProperty("request", QByteArray());
    QStringList files;
    for (const QByteArray& line : request.split('\n'))
        if (!line.isEmpty())
            files << QString::fromUtf8(line);
    socket->write(kTaken);
    socket->flush();
    socket->disconnectFromServer();
    emit FilesReceived(files);
}

#pragma once
// One program per user: a second start hands the files it was given to the
// program already running (through a local socket) and ends; one without
// files only brings the running window forward. A socket left behind by a
// program that crashed is taken over, never waited on.
//
// On the socket, one request: each file as an absolute path in UTF-8 on a
// line of its own, then an empty line; the running program answers "ok\n"
// once it has taken them.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // name: a local socket name (per user: DefaultName), or a full path.
    explicit TSingleInstance(QString name, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // "pellkit-" and the user's name: each user has a program of their own.
    static QString DefaultName();

    // Gives files (made absolute against the current folder) to the program
    // that runs; true when it took them. Blocks for at most timeoutMs.
    bool HandOver(const QStringList& files, int timeoutMs = 3000) const;
    // Becomes the program that runs: listens on the name, after removing a
    // socket nobody answers on. False when it cannot listen.
    bool Listen();
    bool Listening() const;

signals:
    // A second start handed these over (empty: it only asks to be seen).
    void FilesReceived(const QStringList& files);

private:
    void Accept();
    void Read(QLocalSocket* socket);

    QString name_;
    QLocalServer* server_ = nullptr;
};

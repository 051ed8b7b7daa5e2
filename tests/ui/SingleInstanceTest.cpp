// One program per user: a second start hands its files to the first over a
// local socket, a socket left by a crash does not block the start, and a
// running program is never taken over.

#include "UiTestSupport.h"

#include "uSingleInstance.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace pellkit::test;

namespace {

class SingleInstance : public ::testing::Test {
protected:
    // A full path: the test's own socket, not the user's program's.
    QString Name() const { return dir.filePath(QStringLiteral("pellkit.sock")); }

    // The second start runs on a thread of its own, as another process
    // would: it blocks while the first answers from the event loop.
    bool HandOverFromAnotherStart(const QStringList& files)
    {
        std::atomic<bool> done{false};
        bool taken = false;
        std::thread second([&] {
            taken = TSingleInstance(Name()).HandOver(files);
            done = true;
        });
        const bool ended = WaitFor([&] { return done.load(); }, std::chrono::seconds(20));
        second.join();
        return ended && taken;
    }

    QTemporaryDir dir;
};

TEST_F(SingleInstance, ASecondStartHandsItsFilesToTheFirst)
{
    // No program runs yet: nothing takes the files, at once.
    EXPECT_FALSE(TSingleInstance(Name()).HandOver({QStringLiteral("a.ddd")}, 500));

    TSingleInstance first(Name());
    ASSERT_TRUE(first.Listen());
    QList<QStringList> received;
    QObject::connect(&first, &TSingleInstance::FilesReceived, [&](const QStringList& f) { received << f; });

    // Names relative to the second start's folder arrive absolute; a name
    // with a blank or beyond ASCII arrives whole.
    const QString odd = QDir::temp().filePath(QString::fromUtf8("Fahrer Müller.ddd"));
    ASSERT_TRUE(HandOverFromAnotherStart({QStringLiteral("card.ddd"), odd}));
    ASSERT_EQ(1, received.size());
    EXPECT_EQ((QStringList{QDir::current().absoluteFilePath(QStringLiteral("card.ddd")), odd}), received[0]);

    // Without files: only to be seen.
    ASSERT_TRUE(HandOverFromAnotherStart({}));
    ASSERT_EQ(2, received.size());
    EXPECT_TRUE(received[1].isEmpty());

    // A program that runs is not taken over by another start.
    TSingleInstance other(Name());
    EXPECT_FALSE(other.Listen());
    EXPECT_TRUE(first.Listening());
}

TEST_F(SingleInstance, ASocketLeftByACrashDoesNotBlockTheStart)
{
    // What a program that died leaves: the socket's file, nobody listening.
    const QByteArray path = Name().toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(Name()));

    EXPECT_FALSE(TSingleInstance(Name()).HandOver({QStringLiteral("a.ddd")}, 500));
    TSingleInstance first(Name());
    ASSERT_TRUE(first.Listen());
    QStringList received;
    QObject::connect(&first, &TSingleInstance::FilesReceived, [&](const QStringList& f) { received = f; });
    ASSERT_TRUE(HandOverFromAnotherStart({QStringLiteral("/data/a.ddd")}));
    EXPECT_EQ(QStringList{QStringLiteral("/data/a.ddd")}, received);
}

} // namespace

// The adapter against a real pseudo-terminal: the test plays the Vexa on the
// master side.
#include "uQtSerialPort.h"

#include "LinkFixture.h"
#include "uArdoVexa.h"
#include "uMemoryStream.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Owns the master side of a pseudo-terminal. Ok is false when posix_openpt, grantpt or unlockpt
// fails, because slave_ then stays empty.
class Pty {
public:
    Pty()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        // ptsname returns a static buffer, so its text is copied into slave_ at once.
        slave_ = ptsname(master_);
    }
    ~Pty() { HangUp(); }
    bool Ok() const { return !slave_.empty(); }
    const std::string& Slave() const { return slave_; }

    // Reads exactly n bytes (or fewer when the line stays silent for 5 s).
    Bytes Read(std::size_t n)
    {
        Bytes out;
        while (out.size() < n) {
            pollfd p{master_, POLLIN, 0};
            // Waits at most 5 s for input. A timeout or an error returns whatever has arrived so
            // far.
            if (poll(&p, 1, 5000) <= 0)
                break;
            std::uint8_t buf[512];
            // Asks for no more than is still missing, so bytes beyond n stay on the line for the
            // next Read.
            const ssize_t got = read(master_, buf, std::min(sizeof buf, n - out.size()));
            if (got <= 0)
                break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // The test fails unless all the bytes go out in a single write call.
    void Write(const Bytes& b) { ASSERT_EQ(write(master_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    // Closing the master hangs up the slave side. Setting master_ to -1 makes a second call, and
    // the destructor, do nothing.
    void HangUp()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string slave_;
};

Bytes Response(std::uint8_t status, const Bytes& data = {}) { return TvexaMessage(status, data).Data; }

class QtSerial : public pellkit::test::LinkTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok()) << "no pseudo-terminal";
        port.SetName(pty.Slave());
        // The long timeout makes a missed hang-up show up as a minute's wait rather than a quick
        // failure. TearDown restores the default for other tests.
        SetExchangeTimeout(60s);
    }
    void TearDown() override { SetExchangeTimeout(kDefaultExchangeTimeout); }

    Pty pty;
    TQtSerialPort port;
};

TEST_F(QtSerial, WriteArrivesWholeAndAnswersArriveInOrder)
{
    ASSERT_NO_THROW(port.Open());
    EXPECT_TRUE(port.IsOpen());

    Bytes block(3000);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes answer = Response(0x00, block);

    std::thread device([&] {
        // The device side reads the 8-byte request and checks that it is a 0x81 message with no
        // data.
        const Bytes request = pty.Read(8);
        EXPECT_EQ(request, TvexaMessage(0x81, {}).Data);
        for (std::size_t i = 0; i < answer.size(); i += 700) // in pieces, as a line delivers it
            pty.Write(Bytes(answer.begin() + static_cast<long>(i),
                            answer.begin() + static_cast<long>(std::min(answer.size(), i + 700))));
    });
    TMemoryStream stream;
    // The answer arrives in 700-byte pieces. ReadDataBlock must join them and leave only the
    // block's data in the stream, without the framing.
    EXPECT_EQ(ReadDataBlock(stream, port), kResultOk);
    device.join();
    EXPECT_EQ(stream.Buffer(), block);

    // A long request leaves in one piece.
    const Bytes big = TvexaMessage(0x71, Bytes(2000, 0x5A)).Data;
    port.Write(big);
    EXPECT_EQ(pty.Read(big.size()), big);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(QtSerial, HangUpEndsTheWaitingExchangeAtOnce)
{
    ASSERT_NO_THROW(port.Open());
    std::thread device([&] {
        pty.Read(8);
        pty.Write({0x02, 0x61}); // half an answer
        pty.HangUp();
    });
    std::uint16_t v1 = 0, v2 = 0;
    // A lost line throws; only a missed hang-up would wait out the minute (-101).
    EXPECT_THROW(ConfigurationHandshake(port, v1, v2), ESerialPort);
    device.join();
    // A handshake on a line that is already hung up must also throw rather than wait.
    EXPECT_THROW(ConfigurationHandshake(port, v1, v2), ESerialPort);
}

// An answer nobody read (the program was killed mid-block) must not be taken
// for the answer to the next run's first request: opening drops it.
TEST_F(QtSerial, AnAnswerLeftOnTheLineIsDroppedWhenThePortOpens)
{
    // The line stays open elsewhere meanwhile, so the answer waits in its input.
    const int held = ::open(pty.Slave().c_str(), O_RDWR | O_NOCTTY);
    // Holding the slave open keeps the written answer waiting in its input. Raw mode lets the
    // bytes through unchanged.
    ASSERT_GE(held, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(held, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(held, TCSANOW, &raw), 0);
    pty.Write(Response(0x00, {0xDE, 0xAD, 0xBE, 0xEF}));
    // The sleep gives the answer time to reach the slave's input before the port opens.
    std::this_thread::sleep_for(50ms);
    AttachLink(port);
    Assembler().Reset();
    ASSERT_NO_THROW(port.Open());
    // After opening, anything left on the line has 300 ms to reach the attached assembler. A count
    // of 0 means nothing was delivered.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Assembler().Count(), 0);
    port.Close();
    ::close(held);
}

TEST_F(QtSerial, MissingOrBusyPortFailsWithTheReason)
{
    TQtSerialPort missing;
    missing.SetName("/dev/pellkit-no-such-port");
    try {
        missing.Open();
        FAIL() << "opened a missing device";
    } catch (const ESerialPort& e) {
        // The message must name the device, then a colon, then a non-empty reason.
        EXPECT_NE(std::string(e.what()).find("/dev/pellkit-no-such-port: "), std::string::npos) << e.what();
        EXPECT_GT(std::string(e.what()).size(), std::string("/dev/pellkit-no-such-port: ").size());
    }
    EXPECT_FALSE(missing.IsOpen());
    // Writing to a port that never opened throws.
    EXPECT_THROW(missing.Write(Bytes{1}), ESerialPort);
    // EPortInUse is caught first, so a missing device reported as in use fails the test.
    try {
        missing.Open();
    } catch (const EPortInUse&) {
        ADD_FAILURE() << "a missing device is not one in use";
    } catch (const ESerialPort&) {
    }

    // A port another program holds is in use, not refused.
    ASSERT_NO_THROW(port.Open());
    // A second port on the same slave while port already holds it.
    TQtSerialPort second;
    second.SetName(pty.Slave());
    EXPECT_THROW(second.Open(), EPortInUse);
}

// The group a refused user is told to join is the device's own, and only
// one whose members may read and write it.
TEST(DeviceGroup, IsTheDevicesGroupWhenItsMembersMayUseIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyFake"));
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Returns nullopt when the named group does not exist on this machine.
    const auto gid = [](const char* name) -> std::optional<gid_t> {
        const group* g = ::getgrnam(name);
        return g ? std::optional<gid_t>(g->gr_gid) : std::nullopt;
    };
    const struct {
        const char* what;
        std::optional<gid_t> group;
        mode_t mode;
        const char* expected;
    } cases[] = {
        {"dialout may read and write", gid("dialout"), 0660, "dialout"},
        {"another group may read and write", gid("uucp"), 0660, "uucp"},
        {"dialout may only read", gid("dialout"), 0640, ""},
        {"the superuser's group", gid_t{0}, 0660, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A case is skipped when its group is missing or chown refuses it, as happens for a user
        // outside that group.
        if (!c.group || ::chown(QFile::encodeName(device).constData(), static_cast<uid_t>(-1), *c.group) != 0) {
            std::printf("skipped (no such group here, or it cannot be given to a file): %s\n", c.what);
            continue;
        }
        // Mode 0660 lets the group read and write. Mode 0640 only lets it read, so that case
        // expects an empty group.
        ASSERT_EQ(0, ::chmod(QFile::encodeName(device).constData(), c.mode));
        EXPECT_EQ(DeviceGroup(device).toStdString(), c.expected);
    }
    EXPECT_TRUE(DeviceGroup(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(ResolvePortName, MapsComNamesToDevices)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Settings are redirected to the temporary folder, so the COM7 entry never touches the user's
    // real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings(QStringLiteral("Morvane"), QStringLiteral("Pellkit")).setValue("Ports/COM7", "/dev/ttyUSB0");

    // COMn maps to /dev/ttyS(n-1) whatever the letter case, and a settings entry overrides that.
    // COM0, a non-numeric suffix, a number too large and a device path all come back unchanged.
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"COM1", "/dev/ttyS0"}, {"COM12", "/dev/ttyS11"}, {"com3", "/dev/ttyS2"},
        {"COM7", "/dev/ttyUSB0"}, {"/dev/pts/4", "/dev/pts/4"}, {"COM0", "COM0"},
        {"COMX", "COMX"}, {"COM99999999999", "COM99999999999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePortName(QString::fromLatin1(c.in)).toStdString(), c.out) << c.in;
}

} // namespace

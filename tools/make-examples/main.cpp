// Writes made-up smart tachograph files for the screenshots:
//
//   pellkit-make-examples OUTDIR
//
// OUTDIR/smart-card.ddd: a version 2 driver card with both applications and
// every list filled; OUTDIR/smart-vu.ddd: a version 2 VU download of three
// days with places, positions, border crossings and loads.

#include "SmartCardBuilder.h"
#include "SmartVuBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace pellkit::test;

namespace {

// The stream is checked only after close, so a failure to open, write or flush all end here with a
// message and false.
bool Write(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

Bytes SmartVu()
{
    // The download starts with the overview response 0x31, then one 0x32 response per day, then
    // 0x33 and 0x35, each framed by MakeSmartResponse.
    Bytes download = MakeSmartResponse(0x31, SmartOverviewData({}));
    for (std::uint32_t d = 0; d < 3; ++d) {
        SmartDayFields day;
        day.day = kDay + d * 86400;
        day.cards = {CardIWFields{}};
        // All three days get the same five changes, at 0, 360, 630, 690 and 960.
        day.changes = {ActivityChange(0, false, false, kBreakRest, 0), ActivityChange(0, false, false, kDriving, 360),
                       ActivityChange(0, false, false, kWork, 630), ActivityChange(0, false, false, kDriving, 690),
                       ActivityChange(0, false, false, kBreakRest, 960)};
        day.places = 2;
        day.gnssAccumulatedDriving = 2;
        day.borderCrossings = 1;
        day.loadUnloadOperations = 2;
        Append(download, MakeSmartResponse(0x32, SmartActivitiesData(day)));
    }
    Append(download, MakeSmartResponse(0x33, SmartEventsFaultsData(1, 2, 1, 1)));
    Append(download, MakeSmartResponse(0x35, SmartTechnicalData({})));
    return download;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellkit-make-examples OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::error_code error;
    // The error is not checked; a directory that cannot be made shows up as a failed Write.
    std::filesystem::create_directories(out, error);
    SmartCard card;
    card.version = 2;
    card.activityDays = 14;
    // && stops after a failed card file, so the VU file is then not written. Exit code 1 means a
    // write failed, 2 bad usage.
    const bool ok = Write(out / "smart-card.ddd", MakeSmartCardImage(card)) && Write(out / "smart-vu.ddd", SmartVu());
    return ok ? 0 : 1;
}

#include "uRegisterCompliance.h"

#include "uDriverHistory.h"
#include "uFileRead.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace reg {

namespace {

// A card archive is some hundred kilobytes; anything far larger is not one.
constexpr std::size_t kMaxArchiveSize = 64 * 1024 * 1024;

std::optional<TInfringementCount> CountOf(const TRegisterRow& row)
{
    TFileContent content = ReadWholeFile(row.latest, kMaxArchiveSize, TOpenRule::RegularOnly);
    if (!content.Ok())
        return std::nullopt;
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(row.latest, ec);
    const auto fileTime = ec ? 0
                             : std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::file_clock::to_sys(written).time_since_epoch())
                                   .count();
    compliance::THistoryBuilder builder;
    builder.Add(row.latest, content.bytes, fileTime > 0 ? static_cast<std::uint32_t>(fileTime) : 0);
    const compliance::THistories histories = builder.Finish();
    const compliance::TDriverHistory* driver = nullptr;
    for (const compliance::TDriverHistory& h : histories.drivers)
        if (h.cardNumber == row.cardNumber && h.nation == row.nationCode)
            driver = &h;
    if (!driver)
        return std::nullopt;
    const compliance::TAnalysis a = compliance::AnalyseHistory(*driver);
    // No days read: no count, rather than a clean one.
    if (a.end <= a.begin)
        return std::nullopt;
    const std::uint32_t window = kRecentInfringementDays * kSecondsPerDay;
    const std::uint32_t from = a.end > window ? a.end - window : 0;
    TInfringementCount count;
    for (const compliance::TInfringement& i : a.infringements) {
        if (i.end <= from)
            continue;
        ++count.all;
        count.vsi += i.severity == compliance::TSeverity::VerySerious;
        count.msi += i.severity == compliance::TSeverity::MostSerious;
    }
    return count;
}

} // namespace

void CountRecentInfringements(TRegister& r, const std::atomic<bool>* cancel)
{
    for (TRegisterRow& row : r.rows) {
        if (cancel && cancel->load())
            return;
        if (row.kind == TEntityKind::DriverCard && !row.latest.empty())
            row.recentInfringements = CountOf(row);
    }
}

} // namespace reg

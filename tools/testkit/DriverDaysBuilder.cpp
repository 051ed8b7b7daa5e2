/*
 * Turns chart strings into card activity data. CardDayChanges parses HH:MM and code pairs into
 * 16-bit change words. CardActivityRing lays one daily record per day end to end, each holding the
 * previous record's length. CardWithDays sizes the application identification to that ring and
 * puts the ring into a CardImageBuilder image.
 */
#include "DriverDaysBuilder.h"

#include <sstream>
#include <stdexcept>

namespace pellkit::test {

std::vector<std::uint16_t> CardDayChanges(std::string_view chart)
{
    std::vector<std::uint16_t> words;
    std::istringstream in{std::string(chart)};
    for (std::string time, code; in >> time >> code;) {
        if (time.size() != 5 || time[2] != ':' || code.empty())
            throw std::invalid_argument("a change is HH:MM CODE: " + time + ' ' + code);
        // Minute of the day, e.g. "10:30" → 630. The word packs crew into bit 14, not-inserted
        // into bit 13, the activity into bits 11–12 and the minute into the low 11 bits. For
        // example, "06:00 D*" gives 4000h | 1800h | 168h = 5968h.
        const int minute = std::stoi(time.substr(0, 2)) * 60 + std::stoi(time.substr(3, 2));
        const bool crew = code.size() > 1 && code[1] == '*';
        int activity = 0;
        bool notInserted = false;
        switch (code[0]) {
        case 'R': activity = 0; break;
        case 'A': activity = 1; break;
        case 'W': activity = 2; break;
        case 'D': activity = 3; break;
        case 'U': notInserted = true; break;
        default: throw std::invalid_argument("unknown activity code " + code);
        }
        words.push_back(static_cast<std::uint16_t>((crew ? 1 : 0) << 14 | (notInserted ? 1 : 0) << 13 |
                                                   activity << 11 | (minute & 0x7FF)));
    }
    // A card's day begins at 00:00, as the recorder writes it.
    if (words.empty() || (words.front() & 0x7FF) != 0)
        words.insert(words.begin(), 0);
    return words;
}

Bytes CardActivityRing(std::uint32_t firstDate, const std::vector<std::string>& days, std::uint16_t& newest)
{
    Bytes ring;
    std::uint16_t previous = 0;
    newest = 0;
    for (std::size_t d = 0; d < days.size(); ++d) {
        const std::vector<std::uint16_t> changes = CardDayChanges(days[d]);
        // Twelve header bytes plus two per change. An empty day parses to the single word 0000
        // (rest at 00:00), giving a length of 14.
        const auto length = static_cast<std::uint16_t>(12 + 2 * changes.size());
        // Header: the previous record's length (0 for the first), this record's length, 00:00 of
        // day d, the counter d + 1, and 100.
        Bytes record = Concat({BE16(previous), BE16(length), BE32(firstDate + static_cast<std::uint32_t>(d) * 86400),
                               BE16(static_cast<std::uint16_t>(d + 1)), BE16(100)});
        for (const std::uint16_t change : changes)
            AppendBE(record, change, 2);
        // After the loop this is the offset of the last record. With no days it stays 0 and the
        // ring is empty.
        newest = static_cast<std::uint16_t>(ring.size());
        Append(ring, record);
        previous = length;
    }
    return ring;
}

Bytes CardWithDays(const TCardFields& fields, std::uint32_t firstDate, const std::vector<std::string>& days)
{
    std::uint16_t newest = 0;
    const Bytes ring = CardActivityRing(firstDate, days, newest);
    CardImageBuilder card;
    card.AddApplicationIdentification({.activityStructureLength = static_cast<std::uint16_t>(ring.size())});
    if (fields.identification)
        card.AddIdentification(fields.nation, fields.cardNumber, fields.surname, fields.firstNames);
    if (fields.lastDownload)
        card.AddCardDownload(*fields.lastDownload);
    // With no days the ring is empty and no activity file is added, while the identification still
    // states a length of 0.
    if (!ring.empty())
        card.AddDriverActivity(0, newest, ring);
    return card.Image();
}

} // namespace pellkit::test

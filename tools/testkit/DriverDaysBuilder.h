#pragma once
// Driver cards whose activity ring holds days written as a chart reads them:
//
//   Bytes card = CardWithDays(TCardFields{}.LastDownload(t), kFirst,
//                             {"00:00 R 06:00 D 10:30 R 11:15 D 15:45 R", ""});
//
// Codes: R break/rest, A availability, W work, D driving, U unknown (card
// not inserted, nothing entered); a '*' after the code marks crew. A day is
// at rest until its first change (an empty day is a day of rest). Each day is one daily record; the days follow one
// another from firstDate (00:00 UTC).

#include "CardImageBuilder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellkit::test {

// The change words of one day on a card (slot 0).
std::vector<std::uint16_t> CardDayChanges(std::string_view chart);

// The days as a card's activity ring, the oldest first (00:00 UTC of
// firstDate on); newest is set to the offset of the last day's record.
Bytes CardActivityRing(std::uint32_t firstDate, const std::vector<std::string>& days, std::uint16_t& newest);

// The application identification, identification and card download of
// fields (its padTo is not used), and the days in the activity ring.
Bytes CardWithDays(const TCardFields& fields, std::uint32_t firstDate, const std::vector<std::string>& days);

} // namespace pellkit::test

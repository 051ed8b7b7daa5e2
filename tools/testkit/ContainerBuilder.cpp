/*
 * Packs card images and VU downloads into a tag-length-value container: a 0xF0 element holds 0xF1
 * entries, and each entry holds tagged parts. Lengths take one byte below 0x80, and otherwise 0x80
 * | n followed by n big-endian bytes, with n at most 4. A card image becomes one 0xA7 part, or one
 * 0xA6 part prefixed 76 06. A VU download is split by OverviewLength into its overview (0xA1) and
 * the rest (0xA2). OverviewLength walks record arrays for smart downloads and computes a fixed
 * layout from the lock and control counts otherwise, throwing EPackError where the bytes run
 * short.
 */
#include "ContainerBuilder.h"

#include <string>
#include <utility>

namespace pellkit::test {

namespace {

constexpr std::size_t kOverviewFixed = 621; // the overview without locks and controls
// The locks count sits at byte 493: the 2-byte 76 01 prefix plus 491 bytes. With 1 lock and 2
// controls, the overview is 2 + 621 + 98 + 62 = 783 bytes.
constexpr std::size_t kLocksCountOffset = 2 + 491;
constexpr std::size_t kLockSize = 98;
constexpr std::size_t kControlSize = 31;

} // namespace

Bytes EncodeLength(std::size_t length)
{
    // For example, 0x7F → 7F, 200 → 81 C8, and 0x1234 → 82 12 34; the digits are built most
    // significant first.
    if (length < 0x80)
        return {static_cast<std::uint8_t>(length)};
    Bytes digits;
    for (std::size_t v = length; v != 0; v >>= 8)
        digits.insert(digits.begin(), static_cast<std::uint8_t>(v & 0xFF));
    if (digits.size() > 4)
        throw EPackError("element of " + std::to_string(length) + " bytes is too large for a data file");
    Bytes out{static_cast<std::uint8_t>(0x80 | digits.size())};
    Append(out, digits);
    return out;
}

Bytes MakeElement(std::uint8_t tag, std::span<const std::uint8_t> content)
{
    Bytes out{tag};
    Append(out, EncodeLength(content.size()));
    Append(out, content);
    return out;
}

Bytes MakeEntry(const TEntryParts& parts)
{
    Bytes content;
    for (const TPartBytes& p : parts)
        Append(content, MakeElement(p.tag, p.content));
    return MakeElement(0xF1, content);
}

Bytes MakeContainer(const std::vector<TEntryParts>& entries)
{
    Bytes body;
    for (const TEntryParts& e : entries)
        Append(body, MakeEntry(e));
    return MakeElement(0xF0, body);
}

TEntryParts CardEntry(std::span<const std::uint8_t> image)
{
    return {TPartBytes{0xA7, Bytes(image.begin(), image.end())}};
}

TEntryParts CardViaVuEntry(std::span<const std::uint8_t> image)
{
    // The image is prefixed with 76 06 inside the 0xA6 part.
    Bytes content{0x76, 0x06};
    Append(content, image);
    return {TPartBytes{0xA6, std::move(content)}};
}

namespace {

bool SmartTrep(std::uint8_t trep) { return (trep >= 0x21 && trep <= 0x25) || (trep >= 0x31 && trep <= 0x35); }

// A smart overview is record arrays (type 1, size 2, count 2, records) up to
// and with its signature array (type 08h).
std::size_t SmartOverviewLength(std::span<const std::uint8_t> d)
{
    constexpr std::uint8_t kSignatureArray = 0x08;
    // The walk starts after the two-byte 76 xx prefix.
    std::size_t at = 2;
    // Every array takes at least its 5 header bytes, so the walk ends.
    while (true) {
        if (d.size() < at + 5)
            throw EPackError("smart VU overview ends inside the record array header at byte " + std::to_string(at) +
                             " (" + std::to_string(d.size()) + " bytes)");
        const std::uint8_t type = d[at];
        const std::size_t size = std::size_t(d[at + 1]) << 8 | d[at + 2];
        const std::size_t count = std::size_t(d[at + 3]) << 8 | d[at + 4];
        // For example, type 1, size 16 and count 3 end the array at at + 5 + 48. Both factors are
        // 16-bit, so the product cannot overflow.
        const std::size_t end = at + 5 + size * count;
        if (d.size() < end)
            throw EPackError("smart VU overview: the record array at byte " + std::to_string(at) + " needs " +
                             std::to_string(end) + " bytes, the download has " + std::to_string(d.size()));
        at = end;
        // The signature array is included in the length, so the overview ends right after it.
        if (type == kSignatureArray)
            return at;
    }
}

} // namespace

std::size_t OverviewLength(std::span<const std::uint8_t> d)
{
    // Smart overviews (76 21, 76 31) are tried first; only 76 01 reaches the fixed layout.
    if (d.size() >= 2 && d[0] == 0x76 && (d[1] == 0x21 || d[1] == 0x31))
        return SmartOverviewLength(d);
    if (d.size() < 2 || d[0] != 0x76 || d[1] != 0x01)
        throw EPackError("not a VU download: it does not start with an overview (76 01, 76 21 or 76 31)");
    if (d.size() <= kLocksCountOffset)
        throw EPackError("VU download of " + std::to_string(d.size()) +
                         " bytes is too short for its overview (the locks count is at byte " +
                         std::to_string(kLocksCountOffset) + ")");
    const std::size_t locks = d[kLocksCountOffset];
    // The controls count is the byte right after the lock records.
    const std::size_t controlsAt = kLocksCountOffset + 1 + kLockSize * locks;
    if (d.size() <= controlsAt)
        throw EPackError("VU download of " + std::to_string(d.size()) + " bytes is too short for the " +
                         std::to_string(locks) + " company locks its overview declares");
    const std::size_t controls = d[controlsAt];
    const std::size_t length = 2 + kOverviewFixed + kLockSize * locks + kControlSize * controls;
    if (d.size() < length)
        throw EPackError("VU download of " + std::to_string(d.size()) + " bytes is too short for its overview of " +
                         std::to_string(length) + " bytes (" + std::to_string(locks) + " locks, " +
                         std::to_string(controls) + " controls)");
    return length;
}

TEntryParts VuEntry(std::span<const std::uint8_t> download)
{
    // A smart download without its overview: a Vexa sends its responses as they come.
    if (download.size() >= 2 && download[0] == 0x76 && SmartTrep(download[1]) && download[1] != 0x21 &&
        download[1] != 0x31)
        return {TPartBytes{0xA2, Bytes(download.begin(), download.end())}};
    // Any other download must open with an overview. An overview-only download yields a one-part
    // entry, and any bytes after it become the 0xA2 part.
    const std::size_t n = OverviewLength(download);
    TEntryParts entry{TPartBytes{0xA1, Bytes(download.begin(), download.begin() + static_cast<std::ptrdiff_t>(n))}};
    if (n < download.size())
        entry.push_back(TPartBytes{0xA2, Bytes(download.begin() + static_cast<std::ptrdiff_t>(n), download.end())});
    return entry;
}

} // namespace pellkit::test

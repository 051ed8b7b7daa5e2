/*
 * Parses one generation-2 card-verifiable certificate from raw bytes into a TCvCertificate, or
 * reports the offset and reason of the first element that breaks the layout. ReadCvCertificate
 * wraps a TCvReader. The reader's Read walks the nested elements in their fixed order with Expect
 * and Fixed, and uses Filled to confirm that each parent holds nothing more. It then records where
 * each value lies as spans into a copy of the bytes. Every failure is thrown as an ECvRead and
 * caught only in ReadCvCertificate, so callers get a result and never an exception. The public key
 * is built last, and a key that cannot be built still leaves the certificate readable, with
 * KeyProblem set.
 */
#include "uCvCertificate.h"

#include "uCertificates.h"

#include <algorithm>
#include <cstdio>

namespace {

// The positions index the reader's bytes. The certificate must start at offset 0, so the same
// positions also index the certificate's own copy.
struct TElement {
    std::size_t start = 0; // the tag's first byte
    std::size_t value = 0; // the value's first byte
    std::size_t length = 0;
    // One past the value's last byte. Expect checks the length against its bound before End is
    // used.
    std::size_t End() const { return value + length; }
};

std::string TagText(std::uint16_t tag)
{
    char text[8];
    // Two-byte tags print as four digits and one-byte tags as two, so 7F21 prints as "7F21" and 42
    // as "42". Eight chars hold at most four digits and the terminator.
    std::snprintf(text, sizeof text, tag > 0xFF ? "%04X" : "%02X", tag);
    return text;
}

// Thrown only inside this file: one read fails as one error.
struct ECvRead {
    TCvReadError error;
};

} // namespace

// Steps through elements inside [at, end) of the bytes, checking every tag
// and length before it moves.
struct TCvReader {
    std::span<const std::uint8_t> bytes;

    // Never returns, so every check can rely on it to stop before any further byte is read.
    [[noreturn]] static void Fail(std::size_t offset, std::string what) { throw ECvRead{{offset, std::move(what)}}; }

    // The element at `at`, which must carry tag and end by `end`.
    TElement Expect(std::size_t& at, std::size_t end, std::uint16_t tag, const char* name) const
    {
        // Built up front so that every failure names the element and its tag, as in "public key
        // (7F49)".
        const std::string label = std::string(name) + " (" + TagText(tag) + ")";
        TElement e;
        e.start = at;
        if (at >= end)
            Fail(at, label + " missing");
        std::uint16_t found = bytes[at++];
        // When the low five bits are all set, the tag continues into the next byte, which becomes
        // the low half: 7F then 21 gives 7F21.
        if ((found & 0x1F) == 0x1F) {
            if (at >= end)
                Fail(e.start, label + " cut short in its tag");
            // A set high bit would announce a third tag byte, which none of the certificate's tags
            // has.
            if (bytes[at] & 0x80)
                Fail(e.start, label + ": tags longer than two bytes are not used");
            found = static_cast<std::uint16_t>(found << 8 | bytes[at++]);
        }
        if (found != tag)
            Fail(e.start, label + " expected, found tag " + TagText(found));
        if (at >= end)
            Fail(e.start, label + " cut short before its length");
        const std::uint8_t first = bytes[at++];
        // Short form: the byte is itself the length, 0 to 7Fh.
        if (first < 0x80) {
            e.length = first;
        } else if (first == 0x81 || first == 0x82) {
            // 81h is followed by one length byte and 82h by two, big-endian.
            const std::size_t n = first == 0x81 ? 1 : 2;
            if (end - at < n)
                Fail(e.start, label + " cut short in its length");
            e.length = n == 1 ? bytes[at] : std::size_t{bytes[at]} << 8 | bytes[at + 1];
            at += n;
            // Only the shortest form is accepted, so 81h must carry at least 80h and 82h at least
            // 100h. For example, 81 05 fails because 05 fits the short form.
            if (e.length < (n == 1 ? 0x80u : 0x100u))
                Fail(e.start, label + ": length " + std::to_string(e.length) + " not in its shortest form");
        } else {
            // 80h and every longer length form end here.
            Fail(e.start, label + ": length form " + TagText(first) + "h not allowed");
        }
        e.value = at;
        // Measured against end, not the whole buffer, so a child cannot overrun its parent. The
        // subtraction cannot wrap because at is at most end by this point.
        if (e.length > end - at)
            Fail(e.start, label + ": length " + std::to_string(e.length) + " runs past the end (" +
                              std::to_string(end - at) + " bytes there)");
        // Leaves at on the next sibling.
        at = e.End();
        return e;
    }

    // The length is compared only after Expect succeeds, so a truncated element is still reported
    // as cut short rather than as the wrong size.
    TElement Fixed(std::size_t& at, std::size_t end, std::uint16_t tag, const char* name, std::size_t length) const
    {
        const TElement e = Expect(at, end, tag, name);
        if (e.length != length)
            Fail(e.start, std::string(name) + " is " + std::to_string(e.length) + " bytes, not " + std::to_string(length));
        return e;
    }

    // Called after a parent's last expected child. Any byte left over means an extra or repeated
    // element.
    static void Filled(std::size_t at, std::size_t end, const char* name)
    {
        if (at != end)
            Fail(at, std::string("unexpected element after the last one of the ") + name + " (" +
                         std::to_string(end - at) + " bytes)");
    }

    std::uint32_t Time(const TElement& e) const
    {
        // Big-endian. It is only called on elements Fixed has held to 4 bytes, so 00 00 00 01
        // gives 1.
        return std::uint32_t{bytes[e.value]} << 24 | std::uint32_t{bytes[e.value + 1]} << 16 |
               std::uint32_t{bytes[e.value + 2]} << 8 | bytes[e.value + 3];
    }

    static TCvSpan Span(const TElement& e) { return {e.value, e.length}; }

    // Every element is checked before c is filled in, so no partly read certificate ever leaves
    // this method.
    TCvCertificate Read(TCvTrailing trailing) const
    {
        TCvCertificate c;
        std::size_t at = 0;
        const TElement whole = Expect(at, bytes.size(), 0x7F21, "ECC certificate");
        // With AllowPadding, the tail passes only if it is all 00h or all FFh: three FFh bytes set
        // padding_ to 3, but FF 00 fails.
        const std::size_t tail = bytes.size() - whole.End();
        if (tail != 0) {
            const auto rest = bytes.subspan(whole.End());
            const bool padding = std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0x00; }) ||
                                 std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0xFF; });
            if (trailing == TCvTrailing::Reject || !padding)
                Fail(whole.End(), std::to_string(tail) + " bytes after the certificate");
            c.padding_ = tail;
        }

        // Steps back into the outer value, now bounded by its end.
        at = whole.value;
        const TElement body = Expect(at, whole.End(), 0x7F4E, "certificate body");
        const TElement signature = Expect(at, whole.End(), 0x5F37, "certificate signature");
        Filled(at, whole.End(), "certificate");
        if (signature.length == 0)
            Fail(signature.start, "certificate signature is empty");

        at = body.value;
        const TElement profile = Fixed(at, body.End(), 0x5F29, "certificate profile identifier", 1);
        if (bytes[profile.value] != 0x00)
            Fail(profile.start, "certificate profile " + TagText(bytes[profile.value]) + "h is not known");
        const TElement authority = Fixed(at, body.End(), 0x42, "certificate authority reference", 8);
        const TElement authorisation = Fixed(at, body.End(), 0x5F4C, "certificate holder authorisation", 7);
        const TElement key = Expect(at, body.End(), 0x7F49, "public key");
        const TElement holder = Fixed(at, body.End(), 0x5F20, "certificate holder reference", 8);
        const TElement effective = Fixed(at, body.End(), 0x5F25, "certificate effective date", 4);
        const TElement expiration = Fixed(at, body.End(), 0x5F24, "certificate expiration date", 4);
        Filled(at, body.End(), "certificate body");

        at = key.value;
        const TElement domain = Expect(at, key.End(), 0x06, "domain parameters");
        const TElement point = Expect(at, key.End(), 0x86, "public point");
        Filled(at, key.End(), "public key");
        if (domain.length == 0)
            Fail(domain.start, "domain parameters are empty");

        // Copies only up to the certificate's end, so padding is dropped. Because the certificate
        // starts at offset 0, the spans below index raw_ directly.
        c.raw_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole.End()));
        // Unlike the other spans, this one includes the tag and length, since the signature covers
        // them.
        c.body_ = {body.start, body.End() - body.start};
        c.signature_ = Span(signature);
        c.profile_ = Span(profile);
        c.authority_ = Span(authority);
        c.authorisation_ = Span(authorisation);
        c.domain_ = Span(domain);
        c.point_ = Span(point);
        c.holder_ = Span(holder);
        c.effective_ = Time(effective);
        c.expiration_ = Time(expiration);

        // An unknown curve or a bad point is recorded rather than failed, so a certificate is
        // still returned, with a null Key and the reason.
        c.curve_ = FindCurve(bytes.subspan(domain.value, domain.length));
        if (!c.curve_)
            c.keyProblem_ = "the domain parameters " + HexText(bytes.subspan(domain.value, domain.length)) +
                            " name no supported curve";
        else
            c.key_ = TEcPublicKey::Make(*c.curve_, bytes.subspan(point.value, point.length), c.keyProblem_);
        return c;
    }
};

std::string TCvCertificate::AuthorityReferenceText() const
{
    return HexText(AuthorityReference());
}

std::string TCvCertificate::HolderReferenceText() const
{
    return HexText(HolderReference());
}

bool TCvCertificate::SelfSigned() const
{
    const auto car = AuthorityReference();
    const auto chr = HolderReference();
    // Compares the two 8-byte references byte for byte. The signature itself is not checked.
    return std::equal(car.begin(), car.end(), chr.begin(), chr.end());
}

TCvReadResult ReadCvCertificate(std::span<const std::uint8_t> bytes, TCvTrailing trailing)
{
    TCvReadResult result;
    try {
        // On success, error keeps its default values.
        result.certificate = TCvReader{bytes}.Read(trailing);
    } catch (const ECvRead& e) {
        result.error = e.error;
    }
    return result;
}

bool IsBlankCertificateFile(std::span<const std::uint8_t> bytes)
{
    // An empty span also counts as blank, because all_of holds over no bytes.
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0x00; }) ||
           std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; });
}

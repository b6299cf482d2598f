/*
 * Converts file names between bytes and QString so that every byte string comes back unchanged.
 * FileNameText decodes each well-formed UTF-8 sequence to its character and turns every other byte
 * into one code point from U+DC80 to U+DCFF. FileNameBytes encodes characters as UTF-8 and turns
 * those code points back into their single bytes. CurrentFolder asks std::filesystem and gives an
 * empty string when that fails.
 */
#include "FileNames.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr char16_t EscapedByteBase = 0xDC00; // a byte b >= 0x80 of no valid sequence is U+DC00 + b

// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when none starts there.
int Utf8Sequence(const std::string& s, std::size_t i, char32_t& codePoint)
{
    // Bytes are read as unsigned, so leads and continuations above 0x7F compare by their values.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Each lead keeps only its payload bits, and min is the smallest code point its length may
        // encode; this rejects overlong forms such as E0 80 80.
        length = 2, codePoint = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is not decoded, so its bytes are escaped one by
    // one.
    if (i + length > s.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Surrogates are rejected, so decoding never yields U+DC80 to U+DCFF and escaped bytes stay
    // unambiguous. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < min || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

QString FileNameText(const std::string& name)
{
    QString text;
    text.reserve(static_cast<qsizetype>(name.size()));
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = 0;
        if (const int length = Utf8Sequence(name, i, c)) {
            const char32_t one[] = {c};
            text += QString::fromUcs4(one, 1);
            i += static_cast<std::size_t>(length);
        } else {
            // Example: a lone byte 0xFF becomes U+DCFF.
            text += QChar(static_cast<char16_t>(EscapedByteBase + static_cast<unsigned char>(name[i])));
            ++i;
        }
    }
    return text;
}

std::string CurrentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

std::string FileNameBytes(const QString& text)
{
    std::string name;
    name.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A valid surrogate pair is one character above U+FFFF and is encoded as four UTF-8 bytes.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUtf8(name, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (u >= EscapedByteBase + 0x80 && u <= EscapedByteBase + 0xFF) {
            name += static_cast<char>(u - EscapedByteBase);
        } else if (QChar::isSurrogate(u)) {
            AppendUtf8(name, 0xFFFD); // a lone surrogate of no escaped byte: no name can hold it
        } else {
            AppendUtf8(name, u);
        }
    }
    return name;
}

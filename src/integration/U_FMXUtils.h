#pragma once

#include <QString>

namespace pcr1::integration {

// Text helpers used on service payloads.
class TFMXUtils {
public:
    // Each character's code in upper-case hexadecimal, at least two digits per character.
    static QString StringToHex(const QString& S);
    // Pairs of hexadecimal digits, one character each; the first character is dropped and
    // at most 100 are kept (made for the four digits of a "\u" escape: high byte first).
    static QString HexToString(const QString& H);
    // Replaces every six-character "\uXXXX" escape by the character HexToString gives for
    // its digits. A "\u" without four hexadecimal digits raises an error.
    static QString ReplaceHexToString(const QString& H);
    // The text without double quotes.
    static QString ReplaceCommaText(const QString& ALista);
    // 7-bit ASCII by best fit: accented letters lose their accents, others become "?".
    static QString RemoveAcento(const QString& AInputString);
};

} // namespace pcr1::integration

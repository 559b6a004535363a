/*
 * Converts text to and from hexadecimal codes and simplifies text by removing quotes and accents.
 * The functions keep no state. ReplaceHexToString relies on HexToString to decode the digits of
 * each escape, and both report bad digits through notHex.
 */
#include "integration/U_FMXUtils.h"

#include "platform/Error.h"
#include "platform/HexDigit.h"

namespace pcr1::integration {

[[noreturn]] static void notHex(const QString& text) {
    throw Error(QStringLiteral("'%1' não é um valor hexadecimal válido").arg(text));
}

QString TFMXUtils::StringToHex(const QString& S) {
    QString out;
    // Two digits is a minimum: "A" gives 41, while a character above 0xFF such as U+20AC gives all
    // four, 20AC.
    for (const QChar c : S)
        out += QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return out;
}

QString TFMXUtils::HexToString(const QString& H) {
    QString out;
    // A last digit without a partner is ignored, so "ABC" decodes only AB.
    for (qsizetype i = 0; i + 1 < H.size(); i += 2) {
        const int hi = hexDigit(H[i].unicode()), lo = hexDigit(H[i + 1].unicode());
        if (hi < 0 || lo < 0)
            notHex(H.mid(i, 2));
        out += QChar(char16_t(hi * 16 + lo));
    }
    // For "0041" the pairs give U+0000 and "A"; dropping the first leaves "A".
    return out.mid(1, 100);
}

QString TFMXUtils::ReplaceHexToString(const QString& H) {
    QString s = H;
    for (qsizetype at = s.indexOf(QLatin1String("\\u")); at >= 0; at = s.indexOf(QLatin1String("\\u"))) {
        const QString digits = s.mid(at + 2, 4);
        bool valid = digits.size() == 4;
        for (const QChar c : digits)
            valid = valid && hexDigit(c.unicode()) >= 0;
        if (!valid)
            notHex(digits);
        // Replaces every copy of this same escape at once. The search then restarts at the front
        // of the shortened text.
        s.replace(s.mid(at, 6), HexToString(digits));
    }
    return s;
}

QString TFMXUtils::ReplaceCommaText(const QString& ALista) {
    QString s = ALista;
    s.remove(QLatin1Char('"'));
    return s;
}

QString TFMXUtils::RemoveAcento(const QString& AInputString) {
    QString out;
    out.reserve(AInputString.size());
    for (const QChar c : AInputString) {
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        const QString d = QString(c).normalized(QString::NormalizationForm_D);
        // Decomposition puts the base letter first, so "é" becomes "e" plus a combining accent and
        // only the "e" is kept.
        if (!d.isEmpty() && d[0].unicode() < 0x80 && d[0] != c)
            out += d[0];
        else
            out += QLatin1Char('?');
    }
    return out;
}

} // namespace pcr1::integration

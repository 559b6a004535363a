/*
 * Reproduces Oracle's number, date and text functions on Qt values. Numbers are turned into text
 * through decimal digits, not binary ones, and masks are read element by element, with anything
 * unknown refused by an ORA- error. Dates are handled as wall-clock values without a time zone,
 * and day arithmetic is done in whole seconds. Positions in text count from 1, and an absent text
 * result is a null QString. The functions share no changing state, so they can be called in any
 * order.
 */
#include "platform/db/OracleFunctions.h"

#include "platform/Error.h"

#include <algorithm>
#include <cmath>

namespace pcr1::db::oracle {

namespace {

[[noreturn]] void invalidNumber(const QString& text) {
    throw DbError(QStringLiteral("ORA-01722: número inválido: '%1'").arg(text));
}

[[noreturn]] void badFormat(const QString& what) {
    throw DbError(QStringLiteral("ORA-01821: formato não reconhecido: %1").arg(what));
}

// Decimal digits of |v| rounded half away from zero at `places` decimals, taken from the
// shortest decimal text of the double so 2.675 rounds as the decimal it stands for.
void decimalDigits(double v, int places, QString& intPart, QString& fracPart) {
    // Fixed notation with 17 decimals, so there is a point to find and no exponent. For 2.675 the
    // text is 2.67499999999999982; rounding it to 15 significant digits restores 2.675, and two
    // places then give 2.68 where the raw digits would give 2.67.
    QString s = QString::number(std::fabs(v), 'f', 17);
    // Keep 15 significant digits: beyond them the text is binary noise.
    int firstSig = -1;
    for (int i = 0; i < int(s.size()); ++i)
        if (s[i] != QLatin1Char('0') && s[i] != QLatin1Char('.')) {
            firstSig = i;
            break;
        }
    const int dot = int(s.indexOf(QLatin1Char('.')));
    QString digits = s.left(dot) + s.mid(dot + 1);
    int intLen = dot;
    // Adds one at digit `k`, carrying leftwards; a carry out of the first digit adds one.
    const auto addOneAt = [&digits, &intLen](int k) {
        while (k >= 0 && digits[k] == QLatin1Char('9')) {
            digits[k] = QLatin1Char('0');
            --k;
        }
        if (k >= 0) {
            digits[k] = QChar(digits[k].unicode() + 1);
        } else {
            digits.prepend(QLatin1Char('1'));
            ++intLen;
        }
    };
    // Zero has no significant digit and skips this step. firstSig counts the point, which digits
    // lacks, hence the shift by one: in 0.05 it is 3 in the text and 2 in digits.
    if (firstSig >= 0) {
        const int sigIndex = firstSig > dot ? firstSig - 1 : firstSig; // index in digits
        const int keep = sigIndex + 15;
        if (keep < int(digits.size())) {
            // round at 15 significant digits
            QString head = digits.left(keep);
            const bool up = digits[keep] >= QLatin1Char('5');
            digits = head + QString(int(digits.size()) - keep, QLatin1Char('0'));
            if (up)
                addOneAt(keep - 1);
        }
    }
    // Now round at `places` decimals.
    const int cut = intLen + places;
    if (cut < int(digits.size())) {
        const bool up = digits[cut] >= QLatin1Char('5');
        digits.truncate(cut);
        if (up)
            addOneAt(cut - 1);
    } else {
        digits += QString(cut - int(digits.size()), QLatin1Char('0'));
    }
    intPart = digits.left(intLen);
    while (intPart.size() > 1 && intPart[0] == QLatin1Char('0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    fracPart = digits.mid(intLen);
}

// Reads NLS_NUMERIC_CHARACTERS=',.' with or without quotes: the first character is the decimal
// one, the second the group one. An empty setting leaves the caller's defaults alone, and equal
// characters are refused because a number could not be read unambiguously.
void parseNls(const QString& nls, QChar& dec, QChar& grp) {
    if (nls.isEmpty())
        return;
    const QString up = nls.toUpper();
    const int eq = int(up.indexOf(QLatin1Char('=')));
    if (eq < 0 || !up.left(eq).trimmed().startsWith(QLatin1String("NLS_NUMERIC_CHARACTERS")))
        badFormat(nls);
    QString v = nls.mid(eq + 1).trimmed();
    if (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')) && v.size() >= 2)
        v = v.mid(1, v.size() - 2);
    if (v.size() != 2 || v[0] == v[1])
        badFormat(nls);
    dec = v[0];
    grp = v[1];
}

} // namespace

// Fixed width with the largest unit first, so comparing two stored dates as text orders them in
// time.
QString storedDate(const QDateTime& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Accepts exactly 19 characters with a blank or a T in the middle, or 10 characters meaning
// midnight. Any other text gives an invalid QDateTime and no error; toDate relies on that to try
// further forms.
QDateTime parseStoredDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() == 19 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-') &&
        (t[10] == QLatin1Char(' ') || t[10] == QLatin1Char('T'))) {
        const QDate d(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt());
        const QTime h(t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), t.mid(17, 2).toInt());
        if (d.isValid() && h.isValid() && t[13] == QLatin1Char(':') && t[16] == QLatin1Char(':'))
            return QDateTime(d, h);
        return {};
    }
    if (t.size() == 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        const QDate d(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt());
        if (d.isValid() && t[0].isDigit())
            return QDateTime(d, QTime(0, 0));
    }
    return {};
}

namespace {
// Seconds since the start of the Julian day count, on the wall clock.
long long wallSeconds(const QDateTime& d) {
    // Each day counts 86400 seconds whatever the clock changes of a time zone, so adding one day
    // keeps the hour. Milliseconds are cut off.
    return d.date().toJulianDay() * 86400LL + d.time().msecsSinceStartOfDay() / 1000;
}
} // namespace

QDateTime addDays(const QDateTime& d, double days) {
    // Rounding to whole seconds absorbs the error of fractions such as 1.0/24, which comes out as
    // 3600 seconds.
    const double secs = std::round(days * 86400.0);
    // The clamp keeps a huge day count within what long long can hold; the resulting date is then
    // refused by the year check below.
    const long long total = wallSeconds(d) + static_cast<long long>(std::clamp(secs, -1e15, 1e15));
    const QDate date = QDate::fromJulianDay(total / 86400);
    if (!std::isfinite(days) || !date.isValid() || date.year() > 9999 || date.year() < -4712)
        throw DbError(QStringLiteral("ORA-01841: ano da data fora do intervalo -4713 a 9999"));
    return QDateTime(date, QTime(0, 0).addSecs(int(total % 86400)));
}

double daysBetween(const QDateTime& a, const QDateTime& b) {
    return double(wallSeconds(a) - wallSeconds(b)) / 86400.0;
}

// Writes a number as Oracle does without a mask: no trailing zeros and no zero before the point,
// so 0.5 gives ".5" and -0.5 gives "-.5".
QString numberText(double v) {
    if (!std::isfinite(v))
        return v > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    QString ip, fp;
    decimalDigits(v, 15, ip, fp);
    while (fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    QString out;
    // A negative value that rounds to nothing gets no minus sign.
    if (v < 0 && (ip != QLatin1String("0") || !fp.isEmpty()))
        out += QLatin1Char('-');
    if (fp.isEmpty())
        return out + ip;
    if (ip != QLatin1String("0"))
        out += ip;
    return out + QLatin1Char('.') + fp;
}

// Validates the mask, rounds the value to its decimals, then lays the digits into the mask from
// right to left. Without FM the result is one character longer than the mask, the extra place
// being for the sign.
QString toCharNumber(double v, const QString& maskIn, const QString& nls) {
    QChar dec = QLatin1Char('.'), grp = QLatin1Char(',');
    parseNls(nls, dec, grp);
    QString mask = maskIn;
    bool fm = false;
    if (mask.startsWith(QLatin1String("FM"), Qt::CaseInsensitive)) {
        fm = true;
        mask = mask.mid(2);
    }
    if (mask.compare(QLatin1String("TM"), Qt::CaseInsensitive) == 0 ||
        mask.compare(QLatin1String("TM9"), Qt::CaseInsensitive) == 0)
        return numberText(v);
    int decPos = -1;
    for (int i = 0; i < int(mask.size()); ++i) {
        const QChar c = mask[i].toUpper();
        if (c == QLatin1Char('D') || c == QLatin1Char('.')) {
            if (decPos >= 0)
                badFormat(maskIn);
            decPos = i;
        } else if (c != QLatin1Char('9') && c != QLatin1Char('0') && c != QLatin1Char('G') &&
                   c != QLatin1Char(',')) {
            badFormat(maskIn);
        }
    }
    const QString intMask = decPos < 0 ? mask : mask.left(decPos);
    const QString fracMask = decPos < 0 ? QString() : mask.mid(decPos + 1);
    if (fracMask.contains(QLatin1Char('G'), Qt::CaseInsensitive) || fracMask.contains(QLatin1Char(',')))
        badFormat(maskIn);
    // intSlots counts digit places, and firstZero is the place of the first 0, from which digits
    // are forced. Mask 0999 has four places and firstZero 0, so 12 shows as 0012; mask 990 forces
    // only the last place.
    int intSlots = 0, firstZero = -1;
    for (QChar c : intMask) {
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            if (c == QLatin1Char('0') && firstZero < 0)
                firstZero = intSlots;
            ++intSlots;
        }
    }
    const int fracSlots = int(fracMask.size());
    QString ip, fp;
    decimalDigits(v, fracSlots, ip, fp);
    // Decided after rounding, so -0.001 under 990.00 shows 0.00 without a minus.
    bool nonZero = ip != QLatin1String("0");
    for (QChar c : fp)
        nonZero = nonZero || c != QLatin1Char('0');
    const bool negative = v < 0 && nonZero;
    // Digits to show left of the decimal: none for a zero integer part unless a 0 forces them
    // (or nothing else would be shown).
    QString digits = ip == QLatin1String("0") ? QString() : ip;
    const int minDigits = firstZero < 0 ? 0 : intSlots - firstZero;
    while (int(digits.size()) < minDigits)
        digits.prepend(QLatin1Char('0'));
    // Mask 999 shows 0 for zero, while 999.99 shows .00, because its decimals already leave
    // something to read.
    if (digits.isEmpty() && fracSlots == 0 && intSlots > 0)
        digits = QStringLiteral("0");
    // A number too large for the mask fills the whole width with #, so no digits are silently
    // lost.
    if (int(digits.size()) > intSlots)
        return QString(int(mask.size()) + 1, QLatin1Char('#'));
    // Integer part, right to left.
    QString intOut;
    // A separator is written only while digits remain to its left; otherwise it becomes padding.
    // Under 9G999, 1234 gives " 1,234", while 234 leaves two blanks for the G and the first 9 and
    // gives "   234", both six characters wide.
    int remaining = int(digits.size());
    int blanks = 0;
    for (int i = int(intMask.size()) - 1; i >= 0; --i) {
        const QChar c = intMask[i].toUpper();
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            if (remaining > 0)
                intOut.prepend(digits[--remaining]);
            else
                ++blanks;
        } else { // group separator
            if (remaining > 0)
                intOut.prepend(c == QLatin1Char('G') ? grp : QLatin1Char(','));
            else
                ++blanks;
        }
    }
    QString fracOut;
    if (decPos >= 0) {
        // D follows the NLS setting, while a point in the mask is always a point.
        const QChar d = mask[decPos].toUpper() == QLatin1Char('D') ? dec : QLatin1Char('.');
        QString f = fp;
        if (fm) {
            // FM drops trailing zeros standing in 9 positions.
            int k = int(f.size()) - 1;
            // Stops at the first digit that is not zero or that stands under a 0 in the mask. With
            // FM9.99 the value 5 loses both zeros but keeps its point: "5.".
            while (k >= 0 && f[k] == QLatin1Char('0') && fracMask[k] == QLatin1Char('9'))
                --k;
            f.truncate(k + 1);
        }
        fracOut = d + f;
    }
    if (fm)
        return (negative ? QStringLiteral("-") : QString()) + intOut + fracOut;
    // The padding goes before the sign, so the sign touches the number. A number that is not
    // negative gets a blank in its place.
    return QString(blanks, QLatin1Char(' ')) + (negative ? QLatin1Char('-') : QLatin1Char(' ')) + intOut +
           fracOut;
}

namespace {

// The elements of a date mask, longest first.
struct DatePart {
    const char* name;
    // Digits written when padding and the most read when parsing. It can differ from the length of
    // the name: HH24 has four letters but two digits.
    int width;
};
// The order is needed because the first match wins: with HH ahead of HH24, the 24 would be left
// over as unknown text, and with YY first a YYYY would be read as two short years.
const DatePart kDateParts[] = {{"YYYY", 4}, {"RRRR", 4}, {"HH24", 2}, {"HH12", 2}, {"YY", 2}, {"RR", 2},
                               {"MM", 2},   {"DD", 2},   {"HH", 2},   {"MI", 2},   {"SS", 2}};

const DatePart* datePartAt(const QString& mask, int i) {
    for (const DatePart& p : kDateParts) {
        const QLatin1String n(p.name);
        if (mask.mid(i, int(n.size())).compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

} // namespace

QString toCharDate(const QDateTime& d, const QString& mask) {
    QString out;
    bool fm = false;
    const int n = int(mask.size());
    for (int i = 0; i < n;) {
        // FM is a switch: each one turns padding off or on again for what follows. With it, 5
        // March under FMDD/MM shows as 5/3.
        if (mask.mid(i, 2).compare(QLatin1String("FM"), Qt::CaseInsensitive) == 0) {
            fm = !fm;
            i += 2;
            continue;
        }
        if (mask[i] == QLatin1Char('"')) {
            const int j = int(mask.indexOf(QLatin1Char('"'), i + 1));
            if (j < 0)
                badFormat(mask);
            out += mask.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (const DatePart* p = datePartAt(mask, i)) {
            const QString name = QString::fromLatin1(p->name);
            int v = 0;
            if (name == QLatin1String("YYYY") || name == QLatin1String("RRRR"))
                v = d.date().year();
            else if (name == QLatin1String("YY") || name == QLatin1String("RR"))
                v = d.date().year() % 100;
            else if (name == QLatin1String("MM"))
                v = d.date().month();
            else if (name == QLatin1String("DD"))
                v = d.date().day();
            else if (name == QLatin1String("HH24"))
                v = d.time().hour();
            else if (name == QLatin1String("HH") || name == QLatin1String("HH12"))
                v = d.time().hour() % 12 == 0 ? 12 : d.time().hour() % 12;
            else if (name == QLatin1String("MI"))
                v = d.time().minute();
            else
                v = d.time().second();
            out += fm ? QString::number(v) : QStringLiteral("%1").arg(v, p->width, 10, QLatin1Char('0'));
            // Moves by the length of the name in the mask, not by the number of digits written.
            i += int(name.size());
            continue;
        }
        // Letters and digits outside the table are refused, so MON or DAY raises an error and is
        // not copied as text. Punctuation and blanks are copied.
        if (mask[i].isLetterOrNumber())
            badFormat(mask.mid(i));
        out += mask[i];
        ++i;
    }
    return out;
}

// Reads text against a mask with two cursors: i in the mask and pos in the text. With no mask it
// tries the stored form first, then day/month/year with and without a time.
QDateTime toDate(const QString& text, const QString& mask) {
    const QString t = text.trimmed();
    if (mask.isEmpty()) {
        QDateTime d = parseStoredDate(t);
        if (d.isValid())
            return d;
        for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy"}) {
            d = QDateTime::fromString(t, QString::fromLatin1(f));
            if (d.isValid())
                return d;
        }
        throw DbError(QStringLiteral("ORA-01843: data inválida: '%1'").arg(text));
    }
    // Elements absent from the mask keep these values, so MM/YYYY gives the first of the month at
    // midnight. Without a year it stays 0, which QDate does not accept, and the call ends in the
    // invalid date error.
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int pos = 0;
    const int n = int(mask.size());
    for (int i = 0; i < n;) {
        if (mask.mid(i, 2).compare(QLatin1String("FM"), Qt::CaseInsensitive) == 0) {
            i += 2;
            continue;
        }
        if (const DatePart* p = datePartAt(mask, i)) {
            const QString name = QString::fromLatin1(p->name);
            // Takes up to the element's width in digits but accepts fewer, so 1/2/2024 reads under
            // DD/MM/YYYY. At least one digit is required, which also catches text that ends too
            // early.
            int j = pos;
            while (j < int(t.size()) && j - pos < p->width && t[j].isDigit())
                ++j;
            if (j == pos)
                throw DbError(
                    QStringLiteral("ORA-01858: valor não numérico onde se esperava número: '%1'").arg(text));
            const int v = t.mid(pos, j - pos).toInt();
            pos = j;
            if (name == QLatin1String("YYYY") || name == QLatin1String("RRRR"))
                year = v;
            else if (name == QLatin1String("YY"))
                year = 2000 + v;
            else if (name == QLatin1String("RR"))
                year = v < 50 ? 2000 + v : 1900 + v;
            else if (name == QLatin1String("MM"))
                month = v;
            else if (name == QLatin1String("DD"))
                day = v;
            else if (name == QLatin1String("HH24"))
                hour = v;
            else if (name == QLatin1String("HH") || name == QLatin1String("HH12"))
                hour = v % 12;
            else if (name == QLatin1String("MI"))
                minute = v;
            else
                second = v;
            i += int(name.size());
            continue;
        }
        if (mask[i] == QLatin1Char('"')) {
            const int j = int(mask.indexOf(QLatin1Char('"'), i + 1));
            if (j < 0)
                badFormat(mask);
            // Quoted mask text skips as many characters of the input without comparing them.
            pos += j - i - 1;
            i = j + 1;
            continue;
        }
        if (mask[i].isLetterOrNumber())
            badFormat(mask.mid(i));
        // punctuation in the mask matches any punctuation (or blank) in the text
        if (pos < int(t.size()) && !t[pos].isLetterOrNumber())
            ++pos;
        ++i;
    }
    if (pos < int(t.size()))
        throw DbError(QStringLiteral("ORA-01830: a máscara de data termina antes do texto: '%1'").arg(text));
    const QDate d(year, month, day);
    const QTime h(hour, minute, second);
    // Catches values that fit the mask but not the calendar or the clock, such as 31/02 or hour
    // 25.
    if (!d.isValid() || !h.isValid())
        throw DbError(QStringLiteral("ORA-01839: data inválida: '%1'").arg(text));
    return QDateTime(d, h);
}

// The mask serves only to say which separators to expect; the number of digits is not checked
// against it.
double toNumber(const QString& text, const QString& mask, const QString& nls) {
    QChar dec = QLatin1Char('.'), grp = QLatin1Char(',');
    parseNls(nls, dec, grp);
    QString t = text.trimmed();
    if (!mask.isEmpty()) {
        // Group separators may appear; the decimal character is the NLS one when the mask uses D.
        const bool usesD = mask.contains(QLatin1Char('D'), Qt::CaseInsensitive);
        const bool usesG = mask.contains(QLatin1Char('G'), Qt::CaseInsensitive);
        // Groups must go before the decimal character is replaced. With ',.' and mask 9G999D99,
        // "1.234,56" becomes "1234,56" and then "1234.56"; in the opposite order, removing the
        // group points would delete the new decimal point as well.
        if (usesG)
            t.remove(grp);
        else if (mask.contains(QLatin1Char(',')))
            t.remove(QLatin1Char(','));
        if (usesD)
            t.replace(dec, QLatin1Char('.'));
    } else if (dec != QLatin1Char('.')) {
        t.replace(dec, QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || t.isEmpty() || t.contains(QLatin1Char(' ')))
        invalidNumber(text);
    return v;
}

// Positions count from 1, with 0 treated as 1, and a negative one counts from the end: -2 in a
// text of five characters becomes 4. A start outside the text or a length below 1 gives a null
// string, since Oracle does not tell empty text from NULL. Fractions in both numbers are cut off.
QString substr(const QString& s, double position, std::optional<double> length) {
    if (s.isNull())
        return {};
    const qint64 n = s.size();
    qint64 p = qint64(std::trunc(position));
    if (p == 0)
        p = 1;
    if (p < 0)
        p = n + p + 1;
    if (p < 1 || p > n)
        return {};
    qint64 len = n - p + 1;
    if (length) {
        const qint64 l = qint64(std::trunc(*length));
        if (l < 1)
            return {};
        len = std::min(len, l);
    }
    const QString r = s.mid(p - 1, len);
    return r.isEmpty() ? QString() : r;
}

// Whole months when the days agree or both are the last of their month, ignoring the time of day.
// Otherwise the rest is a fraction of a 31-day month: 15 March against 10 February, both at
// midnight, gives 1 + 5/31, about 1.16. The sign follows a - b.
double monthsBetween(const QDateTime& a, const QDateTime& b) {
    const QDate da = a.date(), db = b.date();
    const int months = (da.year() - db.year()) * 12 + (da.month() - db.month());
    const bool lastA = da.day() == da.daysInMonth(), lastB = db.day() == db.daysInMonth();
    if (da.day() == db.day() || (lastA && lastB))
        return months;
    const double secA = da.day() * 86400.0 + a.time().msecsSinceStartOfDay() / 1000.0;
    const double secB = db.day() * 86400.0 + b.time().msecsSinceStartOfDay() / 1000.0;
    return months + (secA - secB) / (31.0 * 86400.0);
}

QDateTime addMonths(const QDateTime& d, int months) {
    const QDate date = d.date();
    // Counts months from year 0 with January as 0, so division and remainder give back the year
    // and month. January 2024 plus one is 24289, which is year 2024 and remainder 1, February.
    const int total = date.year() * 12 + (date.month() - 1) + months;
    const int y = total / 12, m = total % 12 + 1;
    const int last = QDate(y, m, 1).daysInMonth();
    // The last day of a month stays the last day: 31 January 2024 plus one month is 29 February,
    // and 29 February plus one is 31 March. Other days are only cut down to the length of the
    // target month.
    const int day = date.day() == date.daysInMonth() ? last : std::min(date.day(), last);
    return QDateTime(QDate(y, m, day), d.time());
}

// Drops everything below the unit named by the format, with an empty format meaning the day. An
// unlisted format raises an error.
QDateTime truncDate(const QDateTime& d, const QString& format) {
    const QString f = format.trimmed().toUpper();
    const QDate date = d.date();
    if (f.isEmpty() || f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J"))
        return QDateTime(date, QTime(0, 0));
    if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH"))
        return QDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0));
    if (f == QLatin1String("YYYY") || f == QLatin1String("YEAR") || f == QLatin1String("YY") ||
        f == QLatin1String("Y") || f == QLatin1String("RRRR"))
        return QDateTime(QDate(date.year(), 1, 1), QTime(0, 0));
    if (f == QLatin1String("HH") || f == QLatin1String("HH24"))
        return QDateTime(date, QTime(d.time().hour(), 0));
    if (f == QLatin1String("MI"))
        return QDateTime(date, QTime(d.time().hour(), d.time().minute()));
    badFormat(format);
}

QDateTime roundDate(const QDateTime& d, const QString& format) {
    const QString f = format.trimmed().toUpper();
    const QDate date = d.date();
    // Noon is already the next day.
    if (f.isEmpty() || f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J"))
        return QDateTime(d.time().hour() >= 12 ? date.addDays(1) : date, QTime(0, 0));
    if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH")) {
        const QDate first(date.year(), date.month(), 1); // the 16th and later round up
        return QDateTime(date.day() >= 16 ? first.addMonths(1) : first, QTime(0, 0));
    }
    if (f == QLatin1String("YYYY") || f == QLatin1String("YEAR") || f == QLatin1String("YY") ||
        f == QLatin1String("Y") || f == QLatin1String("RRRR")) {
        const QDate first(date.year(), 1, 1); // July and later round up
        return QDateTime(date.month() >= 7 ? first.addYears(1) : first, QTime(0, 0));
    }
    if (f == QLatin1String("HH") || f == QLatin1String("HH24"))
        return truncDate(addDays(d, 30.0 / 1440), f);
    if (f == QLatin1String("MI"))
        return truncDate(addDays(d, 30.0 / 86400), f);
    badFormat(format);
}

// Rounds half away from zero. Negative places work to the left of the point: 1250 at -2 scales to
// 12.5, rounds to 13 and returns 1300.
double roundNumber(double v, int places) {
    const double f = std::pow(10.0, places);
    const double scaled = v * f;
    double r = std::round(scaled);
    // A half written in decimal (1.005) is stored just below it: Oracle's NUMBER is decimal.
    const double frac = std::fabs(scaled - std::trunc(scaled));
    // For 1.005 at two places the scaled value is just under 100.5; it lies within the tolerance,
    // so it counts as a half and becomes 101, giving 1.01. The tolerance grows with the value
    // because the spacing between doubles does too.
    if (std::fabs(frac - 0.5) < 1e-9 * std::max(1.0, std::fabs(scaled)))
        r = std::trunc(scaled) + (scaled < 0 ? -1 : 1);
    return r / f;
}

// Returns the 1-based position of the wanted occurrence, or 0 when there is none, when position is
// 0 or when sub is empty. Overlapping matches count separately: "aa" occurs twice in "aaa", at 1
// and 2.
int instr(const QString& s, const QString& sub, int position, int occurrence) {
    if (occurrence < 1)
        throw DbError(QStringLiteral("ORA-01428: argumento '%1' fora do intervalo").arg(occurrence));
    const int len = int(s.size()), sl = int(sub.size());
    if (position == 0 || sl == 0)
        return 0;
    int found = 0;
    if (position > 0) {
        for (int i = position - 1; i + sl <= len; ++i)
            if (QStringView(s).mid(i, sl) == sub && ++found == occurrence)
                return i + 1;
    } else {
        // A negative position starts that far from the end and searches backwards, so "b" in
        // "abcabc" from -1 is found at 5. The minimum keeps the first comparison inside the text.
        for (int i = std::min(len + position, len - sl); i >= 0; --i)
            if (QStringView(s).mid(i, sl) == sub && ++found == occurrence)
                return i + 1;
    }
    return 0;
}

QString translate(const QString& s, const QString& from, const QString& to) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        // The first occurrence in from decides, so later duplicates there have no effect. A
        // character with no partner in to is dropped: "a-b c" with from "- " and to "_" gives
        // "a_bc".
        const qsizetype k = from.indexOf(c);
        if (k < 0)
            out += c;
        else if (k < to.size())
            out += to[k];
    }
    return out;
}

} // namespace pcr1::db::oracle

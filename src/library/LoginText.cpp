/*
 * Turns the host's login bytes into named fields, then a server name into a driver and a company
 * text into a number. parseLoginText decodes from code page 1252 before it splits, and looks up
 * each name on its own, so the lines may come in any order and a name that is absent gives an
 * empty field. The functions share no state and report nothing: bad input falls through to an
 * empty text, the Oracle driver or 0.
 */
#include "library/LoginText.h"

#include "platform/os/CodePage.h"

#include <QRegularExpression>
#include <cmath>

namespace pcr1 {

QStringList splitLoginLines(const QString& text) {
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            // CR LF is one break: without the skip, "A", CR LF, "B" would give an empty line
            // between the two.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current.append(c);
        }
    }
    // A closing line break adds no empty last line; empty lines elsewhere are kept.
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

QString loginValue(const QStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Neither side is trimmed, so "PASSWORD =x" does not match PASSWORD, and spaces after the
        // "=" stay in the value.
        if (line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

LoginText parseLoginText(const QByteArray& text) {
    const QStringList lines = splitLoginLines(os::fromCp1252(text));
    LoginText l;
    l.serverName = loginValue(lines, QStringLiteral("SERVER NAME"));
    l.userName = loginValue(lines, QStringLiteral("USER NAME"));
    l.password = loginValue(lines, QStringLiteral("PASSWORD"));
    l.defaultCompany = loginValue(lines, QStringLiteral("DEFAULT COMPANY"));
    return l;
}

BackendChoice chooseBackend(const QString& serverName) {
    const QString s = serverName.trimmed();
    // Tested before the ".db" ending, so "sqlite:/a/b.db" gives "/a/b.db" without its prefix.
    if (s.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        return {QStringLiteral("SQLite"), s.mid(7)};
    if (s.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        return {QStringLiteral("SQLite"), s};
    if (s.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive))
        return {QStringLiteral("QPSQL"), s};
    if (s.startsWith(QLatin1String("oracle:"), Qt::CaseInsensitive))
        return {QStringLiteral("QOCI"), s.mid(7)};
    return {QStringLiteral("QOCI"), s};
}

double companyFromText(const QString& text) {
    // The workstations use "," as decimal separator; grouping separators are not accepted.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return 0;
    QString plain = t;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = plain.toDouble(&ok);
    // "1e999" passes the pattern but is too large for a double, so it gives 0.
    return ok && std::isfinite(v) ? v : 0;
}

} // namespace pcr1

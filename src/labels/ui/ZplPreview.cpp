/*
 * Turns ZPL text into one-bit images in two passes. Renderer::run cuts the input into commands,
 * and command() stores their parameters in member state until ^FS makes endField turn the current
 * field into a drawing step in m_ops. At ^XZ finish() settles the label's size, replays the steps
 * in order and appends the image to the result. Graphics, default font, bar settings and character
 * set carry over from label to label within one call. The Code 128 encoder stands apart from the
 * renderer, which draws its values by looking up their width patterns.
 */
#include "labels/ui/ZplPreview.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace pcr1::labels {

// The index is the symbol value. Digits alternate bar and space, starting with a bar, so "212222"
// is bar 2, space 1, bar 2, space 2, bar 2, space 2. The order must not change, since
// code128Values returns indexes into this table.
const std::array<const char*, 107>& code128Patterns() {
    static const std::array<const char*, 107> p = {
        "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
        "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
        "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
        "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
        "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
        "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
        "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
        "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
        "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
        "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
        "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
    return p;
}

// Works through the data from left to right, choosing a subset for the run of digits at each
// position. With automatic on, "1234" gives 105 (start C), 12, 34, then check (105 + 1*12 + 2*34)
// % 103 = 82, then 106.
std::vector<int> code128Values(const QString& data, bool automatic) {
    constexpr int kStartB = 104, kStartC = 105, kToB = 100, kToC = 99, kStop = 106;
    std::vector<int> v;
    int set = 0; // 'B' or 'C' once started
    // The first call emits a start code, as nothing precedes it; later calls emit a switch code,
    // and only when the subset really changes.
    auto enter = [&](int wanted) {
        if (set == wanted)
            return;
        if (v.empty())
            v.push_back(wanted == 'C' ? kStartC : kStartB);
        else
            v.push_back(wanted == 'C' ? kToC : kToB);
        set = wanted;
    };
    // Subset B numbers ASCII from the space, so 'A' (65) becomes 33. A character outside the range
    // is encoded as '?' to keep its position.
    auto putB = [&](QChar c) {
        enter('B');
        const int u = c.unicode();
        v.push_back(u >= 32 && u < 128 ? u - 32 : '?' - 32);
    };
    // QChar::isDigit also accepts digits of other scripts; the test for values below 128 keeps
    // those out of the subset C pairs.
    auto digitRun = [&](qsizetype from) {
        qsizetype n = 0;
        while (from + n < data.size() && data.at(from + n).isDigit() && data.at(from + n).unicode() < 128)
            ++n;
        return n;
    };
    qsizetype i = 0;
    bool forceC = false;
    // The two prefix characters pick the starting subset and are not encoded themselves. With
    // automatic on they are not looked for and count as data.
    if (!automatic && data.startsWith(QLatin1String(">;"))) {
        forceC = true;
        i = 2;
    } else if (!automatic && data.startsWith(QLatin1String(">:"))) {
        i = 2;
    }
    while (i < data.size()) {
        // Subset C packs two digits into a symbol, but a switch costs a symbol too, so automatic
        // mode wants four digits in a row, or data made up wholly of two or more digits.
        qsizetype run = digitRun(i);
        const bool useC =
            forceC ? run >= 2 : automatic && (run >= 4 || (run >= 2 && i == 0 && run == data.size()));
        if (!useC) {
            putB(data.at(i++));
            continue;
        }
        // Pairs need an even count. In automatic mode the odd digit goes first, so "AB12345"
        // becomes A, B, 1 in subset B and then 23, 45 in C; after ">;", "12345" becomes 12, 34 in
        // C and then 5 in B.
        if (run % 2) {
            if (forceC) {
                run -= 1; // the last odd digit goes in subset B after the pairs
            } else {
                putB(data.at(i++));
                --run;
            }
        }
        enter('C');
        for (qsizetype k = 0; k < run; k += 2, i += 2)
            v.push_back(data.at(i).digitValue() * 10 + data.at(i + 1).digitValue());
    }
    // Empty data still yields a well-formed symbol: start B, check value 1, stop.
    if (v.empty())
        v.push_back(kStartB);
    // The start code counts once, and the value at position k is weighted by k, so the first data
    // value has weight 1 as well. The stop code takes no part in the sum.
    long sum = v[0];
    for (size_t k = 1; k < v.size(); ++k)
        sum += long(k) * v[k];
    v.push_back(int(sum % 103));
    v.push_back(kStop);
    return v;
}

namespace {

// These limits bound the memory that a label or a downloaded graphic can claim, whatever numbers
// the ZPL carries.
constexpr int kMaxInches = 16;
constexpr qint64 kMaxPixels = 40'000'000;
constexpr int kMaxGraphicBytes = 8 * 1024 * 1024;

struct Graphic {
    int bytesPerRow = 0;
    int rows = 0;
    QByteArray bits;
};

// Gives ~DG and ^XG the same key for a graphic: "R:logo" and "LOGO.GRF" both become "LOGO.GRF".
// The drive letter is dropped, so equal names on two drives share one entry.
QString graphicName(QByteArray name) {
    name = name.trimmed().toUpper();
    const qsizetype colon = name.indexOf(':');
    if (colon >= 0)
        name = name.mid(colon + 1);
    if (!name.contains('.'))
        name += ".GRF";
    return QString::fromLatin1(name);
}

// One drawing step of a label, in dots.
using Op = std::function<void(QPainter&)>;

class Renderer {
public:
    // A resolution of zero or less means 203; other values are held between 72 and 1200, which
    // keeps the divisions and size limits based on m_dpi meaningful.
    Renderer(int dpi, ZplPreview& out) : m_dpi(dpi > 0 ? std::clamp(dpi, 72, 1200) : 203), m_out(out) {}

    // Text between commands is skipped. After a command, i moves to the end of its parameters,
    // which is the next prefix or the end of the input, so the loop always advances.
    void run(const QByteArray& zpl) {
        qsizetype i = 0;
        const qsizetype n = zpl.size();
        while (i < n) {
            const char c = zpl.at(i);
            if (c != '^' && c != '~') {
                ++i;
                continue;
            }
            if (i + 1 >= n)
                break;
            auto prefix = [&](qsizetype k) { return k < n && (zpl.at(k) == '^' || zpl.at(k) == '~'); };
            if (prefix(i + 1)) { // a stray prefix: the next one starts the command
                ++i;
                continue;
            }
            QByteArray code;
            qsizetype p;
            // A prefix two characters on means a one-letter command with no parameters.
            if (prefix(i + 2)) {
                code = zpl.mid(i + 1, 1).toUpper();
                p = i + 2;
            } else if (QChar::fromLatin1(zpl.at(i + 1)).toUpper() == QLatin1Char('A') && c == '^') {
                // ^A takes its font character directly, so "^A0N,30" must be read as command A
                // with parameters "0N,30" and not as a command named A0.
                code = "A";
                p = i + 2;
            } else {
                code = zpl.mid(i + 1, 2).toUpper();
                p = i + 3;
            }
            // A field's data runs to the next caret; other parameters to the next command.
            qsizetype end = p;
            // A tilde inside field data is therefore printed as text and does not start a command.
            const bool data = code == "FD" || code == "FV" || code == "FX";
            while (end < n && zpl.at(end) != '^' && (data || zpl.at(end) != '~'))
                ++end;
            command(c, code, zpl.mid(p, end - p));
            i = end;
        }
        if (m_open) {
            note(QStringLiteral("etiqueta sem ^XZ no fim: desenhada até onde havia comandos"));
            finish();
        }
    }

private:
    // Duplicates are judged on the finished text, so the same problem with another value or
    // command name is listed separately.
    void note(const QString& s) {
        if (!m_out.skipped.contains(s))
            m_out.skipped << s;
    }

    static QList<QByteArray> params(const QByteArray& p) {
        QByteArray t = p;
        t.replace('\r', QByteArray()).replace('\n', QByteArray());
        return t.split(',');
    }
    // A missing, blank or unreadable parameter gives the fallback silently, while a number out of
    // range is clamped and noted. The fallback is not checked against lo and hi, which lets
    // callers use values such as -1 for "not given". Decimals are cut off, so "12.7" gives 12.
    int number(const QList<QByteArray>& ps, int i, int fallback, int lo, int hi, const char* what) {
        if (i >= ps.size() || ps[i].trimmed().isEmpty())
            return fallback;
        bool ok = false;
        const double d = ps[i].trimmed().toDouble(&ok);
        // Infinity and NaN must be stopped here, and the clamp must come before the conversion to
        // int, because converting a double that int cannot hold is undefined.
        if (!ok || !std::isfinite(d))
            return fallback;
        if (d < lo || d > hi)
            note(QStringLiteral("valor fora dos limites em %1: %2 (usado %3)")
                     .arg(QLatin1String(what), QString::fromLatin1(ps[i].trimmed()))
                     .arg(d < lo ? lo : hi));
        return int(std::clamp(d, double(lo), double(hi)));
    }
    QChar letter(const QList<QByteArray>& ps, int i, char fallback) const {
        if (i >= ps.size() || ps[i].trimmed().isEmpty())
            return QLatin1Char(fallback);
        return QChar::fromLatin1(ps[i].trimmed().at(0)).toUpper();
    }

    // Clears what belongs to one label. The ^CF, ^BY and ^CI settings and the loaded graphics are
    // left alone on purpose, as they hold for later labels too.
    void startLabel() {
        m_open = true;
        m_ops.clear();
        m_width = 0;
        m_length = 0;
        m_homeX = m_homeY = 0;
        m_bottom = 0;
        resetField();
    }

    // Puts back the per-field defaults. The box, barcode, block and graphic parameters can keep
    // old values, because they are read only after ^GB, ^BC, ^FB or ^XG has set them again for the
    // new field.
    void resetField() {
        m_x = m_y = 0;
        m_baseline = false;
        m_fontH = m_fontW = -1;
        m_fontO = QLatin1Char('N');
        m_block = false;
        m_reverse = false;
        m_hex = QChar();
        m_data.clear();
        m_hasData = false;
        m_kind = Kind::Text;
    }

    // The order of the tests matters: ^XA, ~DG and ^FX are handled before the check for an open
    // label, so graphics and comments may stand outside ^XA ... ^XZ. Most branches only store
    // state; ^FS and ^XZ are what act on it.
    void command(char prefix, const QByteArray& code, const QByteArray& p) {
        const QList<QByteArray> ps = params(p);
        const int big = kMaxInches * m_dpi;
        if (code == "XA") {
            startLabel();
            return;
        }
        if (code == "DG" && prefix == '~') {
            downloadGraphic(p);
            return;
        }
        if (code == "FX")
            return;
        if (!m_open) {
            if (code != "XZ")
                note(QStringLiteral("comando %1%2 fora de uma etiqueta (^XA ... ^XZ) ignorado")
                         .arg(QLatin1Char(prefix))
                         .arg(QString::fromLatin1(code)));
            return;
        }
        if (code == "XZ") {
            finish();
        } else if (code == "FO" || code == "FT") {
            // The home position is added here, so an ^LH affects the fields positioned after it
            // and not those already placed.
            m_x = m_homeX + number(ps, 0, 0, 0, big, "^FO/^FT");
            m_y = m_homeY + number(ps, 1, 0, 0, big, "^FO/^FT");
            // With ^FT the y coordinate is the text baseline or the foot of the bars; with ^FO it
            // is their top.
            m_baseline = code == "FT";
        } else if (code == "LH") {
            m_homeX = number(ps, 0, 0, 0, big, "^LH");
            m_homeY = number(ps, 1, 0, 0, big, "^LH");
        } else if (code == "PW") {
            // Zero stands for "not given" and makes finish() choose the width itself; ^LL works
            // the same way for the height.
            m_width = number(ps, 0, 0, 1, big, "^PW");
        } else if (code == "LL") {
            m_length = number(ps, 0, 0, 1, big, "^LL");
        } else if (code == "CI") {
            // Only 28 switches field data to UTF-8; the other values fall back to Latin-1.
            m_utf8 = number(ps, 0, 0, 0, 36, "^CI") == 28;
        } else if (code == "A") {
            // ^A<font><orientation>,h,w: every font is drawn with the scalable one.
            const QByteArray head = ps.value(0).trimmed();
            if (!head.isEmpty() && head.at(0) != '0')
                note(QStringLiteral("fonte %1 desenhada com a fonte escalável 0")
                         .arg(QChar::fromLatin1(head.at(0))));
            if (head.size() > 1)
                m_fontO = QChar::fromLatin1(head.at(1)).toUpper();
            // A height left out comes from ^CF, but a width left out becomes -1, the font's
            // natural width, and not the ^CF width.
            m_fontH = number(ps, 1, m_defaultH, 1, 32000, "^A");
            m_fontW = number(ps, 2, -1, 0, 32000, "^A");
        } else if (code == "CF") {
            m_defaultH = number(ps, 1, m_defaultH, 1, 32000, "^CF");
            m_defaultW = number(ps, 2, -1, 0, 32000, "^CF");
        } else if (code == "FB") {
            m_block = true;
            m_blockW = number(ps, 0, 0, 0, big, "^FB");
            m_blockLines = number(ps, 1, 1, 1, 9999, "^FB");
            m_blockSpacing = number(ps, 2, 0, -9999, 9999, "^FB");
            m_blockJust = letter(ps, 3, 'L');
        } else if (code == "FR") {
            m_reverse = true;
        } else if (code == "FH") {
            const QByteArray t = p.trimmed();
            m_hex = t.isEmpty() ? QLatin1Char('_') : QChar::fromLatin1(t.at(0));
        } else if (code == "FD" || code == "FV") {
            m_data = p;
            m_hasData = true;
        } else if (code == "GB") {
            m_kind = Kind::Box;
            m_boxT = number(ps, 2, 1, 1, big, "^GB");
            m_boxW = number(ps, 0, m_boxT, 1, big, "^GB");
            m_boxH = number(ps, 1, m_boxT, 1, big, "^GB");
            m_boxWhite = letter(ps, 3, 'B') == QLatin1Char('W');
            if (number(ps, 4, 0, 0, 8, "^GB") > 0)
                note(QStringLiteral("cantos arredondados de ^GB desenhados retos"));
        } else if (code == "BY") {
            // The ratio in the second parameter is not read, since the Code 128 patterns fix the
            // element widths. The height serves as the default of a later ^BC, so ^BY has to come
            // before it.
            m_module = number(ps, 0, 2, 1, 10, "^BY");
            m_barHeight = number(ps, 2, m_barHeight, 1, big, "^BY");
        } else if (code == "BC") {
            m_kind = Kind::Code128;
            m_fontO = letter(ps, 0, 'N');
            m_codeH = number(ps, 1, m_barHeight, 1, big, "^BC");
            m_codeLine = letter(ps, 2, 'Y') == QLatin1Char('Y');
            m_codeAbove = letter(ps, 3, 'N') == QLatin1Char('Y');
            const QChar mode = letter(ps, 5, 'N');
            m_codeAuto = mode == QLatin1Char('A');
            if (mode != QLatin1Char('N') && mode != QLatin1Char('A'))
                note(QStringLiteral("modo %1 de ^BC desenhado como o modo N").arg(mode));
        } else if (code == "XG") {
            m_kind = Kind::Graphic;
            m_graphic = graphicName(ps.value(0));
            m_magX = number(ps, 1, 1, 1, 10, "^XG");
            m_magY = number(ps, 2, 1, 1, 10, "^XG");
        } else if (code == "FS") {
            endField();
        } else {
            note(QStringLiteral("comando %1%2 não suportado, ignorado")
                     .arg(QLatin1Char(prefix))
                     .arg(QString::fromLatin1(code)));
        }
    }

    // Escapes are resolved on the bytes before the character set is applied, so with ^FH and ^CI28
    // "_C3_A7" becomes one "ç". An indicator not followed by two hex digits stays as plain text.
    QString fieldText() {
        QByteArray raw = m_data;
        if (!m_hex.isNull()) {
            QByteArray out;
            const char ind = char(m_hex.unicode());
            for (qsizetype k = 0; k < raw.size(); ++k) {
                bool ok = false;
                const int v = raw.at(k) == ind && k + 2 < raw.size() ? raw.mid(k + 1, 2).toInt(&ok, 16) : 0;
                if (ok) {
                    out.append(char(v));
                    k += 2;
                } else {
                    out.append(raw.at(k));
                }
            }
            raw = out;
        }
        raw.replace('\r', QByteArray()).replace('\n', QByteArray());
        return m_utf8 ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
    }

    int rotation(QChar o) {
        if (o == QLatin1Char('R'))
            return 90;
        if (o == QLatin1Char('I'))
            return 180;
        if (o == QLatin1Char('B'))
            return 270;
        return 0;
    }

    // Runs `draw` with the origin at the field's and its orientation applied, XOR-ing for ^FR.
    Op placed(int x, int y, int angle, bool reverse, std::function<void(QPainter&, const QColor&)> draw) {
        // The step runs later, in finish(), so it holds copies of its arguments. The save and
        // restore pair keeps its translation, rotation and XOR mode from leaking into the next
        // step.
        return [=](QPainter& painter) {
            painter.save();
            painter.translate(x, y);
            painter.rotate(angle);
            QColor ink(Qt::black);
            if (reverse) {
                // XOR with black would change nothing, hence the white ink: it turns white ground
                // black and black ground white.
                painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                ink = Qt::white;
            }
            draw(painter, ink);
            painter.restore();
        };
    }

    // A width of zero or less, or one equal to the height, keeps the natural proportions.
    // Otherwise the stretch is a percentage of the height: height 30 and width 45 give 150.
    QFont font(int h, int w) const {
        QFont f(QStringLiteral("DejaVu Sans Condensed"));
        f.setStyleHint(QFont::SansSerif);
        f.setBold(true);
        f.setPixelSize(std::max(1, h));
        if (w > 0 && w != h)
            f.setStretch(std::clamp(w * 100 / std::max(1, h), 1, 4000));
        f.setStyleStrategy(QFont::NoAntialias);
        return f;
    }

    // Builds the drawing step for the field that ^FS closes, extends the label's used height, and
    // clears the field state for the next one.
    void endField() {
        const int h = std::min(m_fontH > 0 ? m_fontH : m_defaultH, 4 * m_dpi);
        // Width comes from the same command as the height: if the field has its own ^A, the ^CF
        // width is not mixed in.
        const int w = m_fontH > 0 ? m_fontW : m_defaultW;
        const int angle = rotation(m_fontO);
        // The steps capture locals like these and not the members, because resetField and later
        // fields overwrite the members before finish() runs the steps.
        const int x = m_x, y = m_y;
        switch (m_kind) {
        case Kind::Box: {
            const int bw = m_boxW, bh = m_boxH, t = std::min({m_boxT, bw, bh});
            const bool white = m_boxWhite;
            m_ops.push_back(placed(x, y, 0, m_reverse, [=](QPainter& p, const QColor& ink) {
                // Under ^FR the ink is already white, so the box's colour parameter makes no
                // difference there.
                const QColor c = white && ink == QColor(Qt::black) ? QColor(Qt::white) : ink;
                p.fillRect(0, 0, bw, t, c);
                if (bh > t)
                    p.fillRect(0, bh - t, bw, t, c);
                // Side edges are needed only if a gap remains between top and bottom. For
                // ^GB100,50,4 the bottom edge starts at y 46 and the sides are 42 high, the right
                // one at x 96.
                if (bh > 2 * t) {
                    p.fillRect(0, t, t, bh - 2 * t, c);
                    if (bw > t)
                        p.fillRect(bw - t, t, t, bh - 2 * t, c);
                }
            }));
            reach(y + bh);
            break;
        }
        case Kind::Code128:
            barcode(x, y, angle);
            break;
        case Kind::Graphic: {
            const auto g = m_graphics.constFind(m_graphic);
            if (g == m_graphics.constEnd()) {
                note(QStringLiteral("gráfico %1 não carregado (~DG) antes de ^XG").arg(m_graphic));
                break;
            }
            // Taking a copy pins the graphic as it is now, even if another ~DG replaces that name
            // before the label is drawn.
            const Graphic gr = *g;
            const int mx = m_magX, my = m_magY;
            m_ops.push_back(placed(x, y, 0, m_reverse, [=](QPainter& p, const QColor& ink) {
                for (int r = 0; r < gr.rows; ++r)
                    for (int b = 0; b < gr.bytesPerRow * 8; ++b)
                        if (uchar(gr.bits.at(r * gr.bytesPerRow + b / 8)) & (0x80 >> (b % 8)))
                            p.fillRect(b * mx, r * my, mx, my, ink);
            }));
            reach(y + gr.rows * my);
            break;
        }
        case Kind::Text: {
            if (!m_hasData)
                break;
            const QString text = fieldText();
            const QFont f = font(h, w);
            const QFontMetrics fm(f);
            QStringList lines;
            int blockW = 0;
            if (m_block) {
                blockW = m_blockW;
                // Each "\&" forces a new line, and words are then added while they fit. A word
                // wider than the block still gets a line of its own, and a block width of 0 turns
                // wrapping off.
                for (const QString& para : text.split(QLatin1String("\\&"))) {
                    QString line;
                    for (const QString& word : para.split(QLatin1Char(' '))) {
                        const QString tryLine = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                        if (!line.isEmpty() && blockW > 0 && fm.horizontalAdvance(tryLine) > blockW) {
                            lines << line;
                            line = word;
                        } else {
                            line = tryLine;
                        }
                    }
                    lines << line;
                }
                if (lines.size() > m_blockLines)
                    lines = lines.mid(0, m_blockLines);
            } else {
                lines << text;
            }
            // Distance between baselines: height 30 with block spacing 5 gives 35, and negative
            // spacing draws lines closer together.
            const int step = h + (m_block ? m_blockSpacing : 0);
            const bool baseline = m_baseline;
            const QChar just = m_blockJust;
            const bool block = m_block;
            m_ops.push_back(placed(x, y, angle, m_reverse, [=](QPainter& p, const QColor& ink) {
                p.setFont(f);
                p.setPen(ink);
                const QFontMetrics m(f);
                // drawText takes a baseline, so ^FO text is lowered by the ascent to put its top
                // at the field position.
                int base = baseline ? 0 : m.ascent();
                for (const QString& line : lines) {
                    int dx = 0;
                    if (block && blockW > 0) {
                        const int lw = m.horizontalAdvance(line);
                        // For a 400-dot block and a 250-dot line, C shifts by 75 and R by 150;
                        // other letters stay at the left.
                        if (just == QLatin1Char('C'))
                            dx = (blockW - lw) / 2;
                        else if (just == QLatin1Char('R'))
                            dx = blockW - lw;
                    }
                    p.drawText(dx, base, line);
                    base += step;
                }
            }));
            reach(y + step * int(lines.size()));
            break;
        }
        }
        resetField();
    }

    // Draws nothing without ^FD or ^FV data. At module width 2, "1234" in automatic mode takes
    // four symbols of 11 modules plus the 13-module stop, 57 modules or 114 dots.
    void barcode(int x, int y, int angle) {
        if (!m_hasData)
            return;
        QString text = fieldText();
        for (const QChar c : std::as_const(text))
            if (c.unicode() < 32 || c.unicode() > 126) {
                note(QStringLiteral("caractere fora do Code 128 B no código de barras, trocado por '?'"));
                break;
            }
        const std::vector<int> values = code128Values(text, m_codeAuto);
        // A leading subset prefix is an instruction, so it is left out of the readable line.
        QString shown = text;
        if (shown.startsWith(QLatin1String(">;")) || shown.startsWith(QLatin1String(">:")))
            shown = shown.mid(2);
        const int module = m_module, height = m_codeH;
        const bool line = m_codeLine, above = m_codeAbove;
        const int top = m_baseline ? -height : 0;
        const QFont f = font(std::max(10, module * 9), -1);
        m_ops.push_back(placed(x, y, angle, m_reverse, [=](QPainter& p, const QColor& ink) {
            int at = 0;
            for (const int v : values) {
                const char* pattern = code128Patterns()[size_t(v)];
                for (int e = 0; pattern[e]; ++e) {
                    const int wdt = (pattern[e] - '0') * module;
                    // Even positions are bars and odd ones spaces; a space just moves the pen
                    // position on.
                    if (e % 2 == 0)
                        p.fillRect(at, top, wdt, height, ink);
                    at += wdt;
                }
            }
            if (line) {
                p.setFont(f);
                p.setPen(ink);
                const QFontMetrics m(f);
                const int tx = (at - m.horizontalAdvance(shown)) / 2;
                p.drawText(tx, above ? top - m.descent() - 2 : top + height + 2 + m.ascent(), shown);
            }
        }));
        // Leaves room for the readable line under the bars: 24 dots at module width 2.
        reach(y + (m_baseline ? 0 : height) + (line && !above ? module * 9 + 6 : 0));
    }

    // Stores a plain hexadecimal bitmap for later ^XG commands, replacing one of the same name. A
    // rejected graphic is noted and not stored.
    void downloadGraphic(const QByteArray& p) {
        // NAME,TOTAL,BYTES_PER_ROW,DATA
        const QList<QByteArray> head = p.split(',');
        if (head.size() < 4) {
            note(QStringLiteral("~DG incompleto ignorado"));
            return;
        }
        const QString name = graphicName(head[0]);
        bool ok1 = false, ok2 = false;
        const qint64 total = head[1].trimmed().toLongLong(&ok1);
        const qint64 perRow = head[2].trimmed().toLongLong(&ok2);
        if (!ok1 || !ok2 || total <= 0 || perRow <= 0 || total > kMaxGraphicBytes || perRow > 4000) {
            note(QStringLiteral("gráfico %1 com tamanho absurdo ou inválido ignorado").arg(name));
            return;
        }
        // The data may hold commas itself, so it is taken from the raw parameters after the three
        // header fields and their commas, not from the split list.
        const qsizetype dataAt = head[0].size() + head[1].size() + head[2].size() + 3;
        QByteArray hex;
        for (const char c : p.mid(dataAt))
            if (QChar::fromLatin1(c).isLetterOrNumber() || c == ':')
                hex.append(c);
        // Line breaks and other separators are gone by now, while colons were kept so that these
        // markers can be recognised. Other letters beyond F also mean an encoding that is not
        // decoded here.
        if (hex.startsWith(":Z64:") || hex.startsWith(":B64:") ||
            std::any_of(hex.cbegin(), hex.cend(), [](char c) { return !std::isxdigit(uchar(c)); })) {
            note(QStringLiteral("gráfico %1 compactado: não desenhado").arg(name));
            return;
        }
        Graphic g;
        g.bytesPerRow = int(perRow);
        // Rounds up, so a partly filled last row still counts as a row.
        g.rows = int((total + perRow - 1) / perRow);
        g.bits = QByteArray::fromHex(hex.left(total * 2));
        if (g.bits.size() < g.rows * g.bytesPerRow) {
            note(QStringLiteral("gráfico %1 truncado: %2 de %3 bytes")
                     .arg(name)
                     .arg(g.bits.size())
                     .arg(total));
            // The drawing loop reads every row in full without checking the size, so missing bytes
            // must be filled in; zeros leave those dots blank.
            g.bits.append(QByteArray(g.rows * g.bytesPerRow - g.bits.size(), '\0'));
        }
        m_graphics.insert(name, g);
    }

    // Tracks the lowest dot used, from which finish() derives the height when ^LL is absent.
    void reach(int bottom) { m_bottom = std::max(m_bottom, bottom); }

    // Without ^PW the width is 4 inches. Without ^LL the height is the lowest dot plus an eighth
    // of an inch, and at least half an inch: at 203 dpi, 812 wide and at least 101 high.
    void finish() {
        m_open = false;
        int w = m_width > 0 ? m_width : 4 * m_dpi;
        int h = m_length > 0 ? m_length : std::max(m_bottom + m_dpi / 8, m_dpi / 2);
        const int maxSide = kMaxInches * m_dpi;
        if (w > maxSide || h > maxSide) {
            note(QStringLiteral("etiqueta maior que %1 polegadas: cortada").arg(kMaxInches));
            w = std::min(w, maxSide);
            h = std::min(h, maxSide);
        }
        if (qint64(w) * h > kMaxPixels) {
            note(QStringLiteral("etiqueta grande demais para a visualização: cortada"));
            // The width is kept and the height gives way: 9600 by 9600 dots at 600 dpi would be
            // cut to 4166 rows.
            h = int(kMaxPixels / w);
        }
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is converted. Steps must run in
            // field order, since an ^FR field depends on what is already drawn beneath it.
            QPainter painter(&img);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            for (const Op& op : m_ops)
                op(painter);
        }
        QImage mono = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
        // Dots per inch become dots per metre, 203 giving 7992, so the image carries its physical
        // size.
        const int dpm = int(std::lround(m_dpi / 0.0254));
        mono.setDotsPerMeterX(dpm);
        mono.setDotsPerMeterY(dpm);
        m_out.labels.push_back(mono);
        m_ops.clear();
    }

    enum class Kind { Text, Box, Code128, Graphic };

    int m_dpi;
    ZplPreview& m_out;
    QHash<QString, Graphic> m_graphics;
    // Drawing waits until the end of the label because the image height may depend on ^LL or on
    // the lowest field.
    std::vector<Op> m_ops;
    bool m_open = false;
    bool m_utf8 = false;
    int m_width = 0, m_length = 0, m_homeX = 0, m_homeY = 0, m_bottom = 0;
    int m_defaultH = 18, m_defaultW = -1;
    int m_module = 2, m_barHeight = 10;
    // The field being built.
    int m_x = 0, m_y = 0;
    bool m_baseline = false;
    // -1 means the field has no ^A, so the ^CF defaults apply.
    int m_fontH = -1, m_fontW = -1;
    QChar m_fontO = QLatin1Char('N');
    bool m_block = false;
    int m_blockW = 0, m_blockLines = 1, m_blockSpacing = 0;
    QChar m_blockJust = QLatin1Char('L');
    bool m_reverse = false;
    // Null means that no ^FH was given and the data holds no escapes.
    QChar m_hex;
    QByteArray m_data;
    bool m_hasData = false;
    Kind m_kind = Kind::Text;
    int m_boxW = 1, m_boxH = 1, m_boxT = 1;
    bool m_boxWhite = false;
    int m_codeH = 10;
    bool m_codeLine = true, m_codeAbove = false, m_codeAuto = false;
    QString m_graphic;
    int m_magX = 1, m_magY = 1;
};

} // namespace

// Each call starts with a new Renderer, so a graphic used by ^XG has to be loaded by ~DG within
// the same text.
ZplPreview renderZpl(const QByteArray& zpl, int dpi) {
    ZplPreview out;
    Renderer(dpi, out).run(zpl);
    return out;
}

} // namespace pcr1::labels

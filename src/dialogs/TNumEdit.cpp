/*
 * A line edit for numbers that stores plain text and computes the value from it on demand. With
 * the focus it shows the number without thousands separators; without it, paintEvent draws a
 * formatted version and leaves the text alone. Typed characters are filtered in keyPressEvent
 * before they are inserted, whereas clipboard keys act first and are then checked and taken back
 * if the result does not fit. The range is tested only on leaving: a value outside it brings the
 * focus back, and exited is emitted only when the leave goes through.
 */
#include "dialogs/TNumEdit.h"

#include "library/ModalDoor.h"
#include "platform/db/Value.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <cmath>

namespace pcr1 {

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
}

QChar TNumEdit::decimalSeparator() {
    return pcr1::Value::decimalSeparator();
}

QChar TNumEdit::thousandSeparator() {
    return decimalSeparator() == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
}

// Digits are built from the absolute value and the sign is added last, so grouping never counts
// it. With a decimal comma, 1234567.891 at 2 decimals gives "1234567.89", then separators go in at
// 4 and 1 for "1.234.567,89". -0.004 gives "0,00".
QString TNumEdit::formatNumber(double v, int decimals, bool separators) {
    QString fixed = QString::number(std::fabs(v), 'f', decimals);
    QString intPart = fixed, frac;
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = fixed.left(dot);
        frac = fixed.mid(dot + 1);
    }
    if (separators)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, thousandSeparator());
    QString out = intPart;
    if (!frac.isEmpty())
        out += decimalSeparator() + frac;
    // No "-0": a value that rounds to zero shows without a sign.
    const bool zero = QString(fixed).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty();
    if (v < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

void TNumEdit::setAlignment(Qt::Alignment a) {
    FAlignment = a & Qt::AlignHorizontal_Mask;
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int d) {
    // The value is read before the decimals change and written back with the new count, so digits
    // beyond it are lost: 1,256 becomes 1,26 at two decimals.
    const double v = Value();
    FDecimals = std::clamp(d, 0, 255);
    setValue(v);
}

void TNumEdit::setShowSeparator(bool on) {
    FShowSeparator = on;
    update();
}

double TNumEdit::Value() const {
    return parseNumber(text());
}

// Sign and thousands separators are not counted: with a decimal comma, "-1.234,56" has 4.
int TNumEdit::integerDigits(const QString& text) {
    const QChar sep = decimalSeparator();
    int n = 0;
    for (const QChar c : text) {
        if (c == sep)
            break;
        if (c.isDigit() && c.unicode() < 128)
            ++n;
    }
    return n;
}

// Characters that do not belong to the number are skipped, not refused: with a decimal comma,
// "1.234,5" reads as 1234.5, and empty text as 0. The minus counts only as the first character,
// and a lone "-" gives plain 0.
double TNumEdit::parseNumber(const QString& t) {
    const QChar sep = decimalSeparator();
    QString s = QStringLiteral("0");
    bool sepSeen = false;
    for (const QChar c : t) {
        if (c.isDigit() && c.unicode() < 128)
            s += c;
        else if (c == sep && !sepSeen) {
            s += QLatin1Char('.');
            sepSeen = true;
        }
    }
    double v = s.toDouble();
    if (s != QLatin1String("0") && t.startsWith(QLatin1Char('-')))
        v = -v;
    return v;
}

void TNumEdit::setValue(double v) {
    setText(formatNumber(v, FDecimals, false));
    if (hasFocus())
        selectAll();
    update();
}

QString TNumEdit::paintedText() const {
    return formatNumber(Value(), FDecimals, FShowSeparator);
}

bool TNumEdit::allSelected() const {
    return !text().isEmpty() && selectedText() == text();
}

void TNumEdit::refuse() {
    modal::door().beep();
}

// Both limits at 0 mean that there is no range.
bool TNumEdit::inRange() const {
    if (FMinValue == 0 && FMaxValue == 0)
        return true;
    const double v = Value();
    return FMinValue <= v && v <= FMaxValue;
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste) ||
        event->matches(QKeySequence::Cut)) {
        // The base class does the edit first, since the outcome is known only afterwards; undo()
        // takes it back when it has too many integer digits or a separator where no decimals are
        // allowed.
        QLineEdit::keyPressEvent(event);
        const QChar sep = decimalSeparator();
        if (integerDigits(text()) > MaxIntegerDigits || (FDecimals == 0 && text().contains(sep))) {
            undo();
            refuse();
            return;
        }
        // Pasted text may carry thousands separators or spaces ("1.234"): the field keeps only
        // the number's own characters, so whoever reads its text reads the number shown.
        QString limpo;
        for (const QChar c : text())
            if ((c.isDigit() && c.unicode() < 128) || c == sep || (c == QLatin1Char('-') && limpo.isEmpty()))
                limpo += c;
        if (limpo != text())
            setText(limpo);
        return;
    }
    const QString typed = event->text();
    // Keys without a character (arrows, Home, Delete...) and shortcuts behave as in any edit field;
    // Enter, Tab and Esc belong to the screen.
    if (typed.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
        typed == QLatin1String("\r") || typed == QLatin1String("\t") || typed == QLatin1String("\x1b")) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (typed.size() != 1) {
        refuse();
        return;
    }
    QChar key = typed.at(0);
    if (OnKeyPress) {
        // The handler sees the key before the field's own rules, and a key that is null afterwards
        // goes no further.
        OnKeyPress(this, key);
        if (key.isNull())
            return;
    }
    const QChar sep = decimalSeparator();
    const QChar kBack(8);
    // 1. Only the characters of a number.
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        key = sep;
    const bool control = key == kBack || key == QChar(3) || key == QChar(22) || key == QChar(24);
    const bool digit = key.unicode() >= '0' && key.unicode() <= '9';
    if (!digit && !control && key != QLatin1Char('-') && key != sep) {
        refuse();
        return;
    }
    // With the caret before the minus of "-5", a typed 3 would give "3-5".
    if (Value() < 0 && cursorPosition() == 0 && !hasSelectedText() && key != QLatin1Char('-')) {
        refuse();
        return;
    }
    if (key == sep && FDecimals == 0) {
        refuse();
        return;
    }
    // 2. The minus key turns the sign over, wherever the caret is.
    if (key == QLatin1Char('-')) {
        // With everything selected, the minus replaces the text and starts a new negative number
        // instead of turning the old one over.
        if (allSelected()) {
            insert(QStringLiteral("-"));
            return;
        }
        const double v = Value();
        const int pos = cursorPosition();
        // The caret moves with the sign so that it stays between the same digits. A value of zero
        // has no sign to turn, and the key does nothing.
        if (v > 0) {
            setText(QLatin1Char('-') + text());
            setCursorPosition(pos + 1);
        } else if (v < 0 && text().startsWith(QLatin1Char('-'))) {
            setText(text().mid(1));
            setCursorPosition(std::max(0, pos - 1));
        }
        return;
    }
    // 3. The separator: jump behind the one there is, or make room for the decimals.
    if (key == sep && !allSelected()) {
        const qsizetype at = text().indexOf(sep);
        if (at >= 0) {
            deselect();
            setCursorPosition(int(at) + 1);
            return;
        }
        const int pos = cursorPosition();
        // The digits behind the caret become the decimals, so the surplus is cut: at 2 decimals,
        // "12345" with the caret at 2 is cut to "1234", and the separator inserted below makes
        // "12,34".
        if (text().size() - pos > FDecimals) {
            setText(text().left(pos + FDecimals));
            setCursorPosition(pos);
        }
    }
    // 4. No more decimal places than allowed.
    {
        const QString t = text();
        const qsizetype at = t.indexOf(sep);
        const int pos = cursorPosition();
        // When the decimals are full, typing among them drops the last one: at 2 decimals, "1,25"
        // with the caret behind the comma and a 7 typed becomes "1,72". At the end of the text the
        // key is refused.
        if (at >= 0 && pos > at && !hasSelectedText() && t.size() - at - 1 >= FDecimals && key != kBack) {
            if (pos < t.size()) {
                setText(t.left(t.size() - 1));
                setCursorPosition(pos);
            } else {
                refuse();
                return;
            }
        }
    }
    if (key == kBack) {
        backspace();
        return;
    }
    if (control) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (digit) {
        // The limit is tested on a copy holding the text as it would become. A selection is
        // removed from it first, because insert() replaces it.
        QString after = text();
        const int at = hasSelectedText() ? selectionStart() : cursorPosition();
        if (hasSelectedText())
            after.remove(at, selectedText().size());
        after.insert(at, key);
        if (integerDigits(after) > MaxIntegerDigits) {
            refuse();
            return;
        }
    }
    insert(QString(key));
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    setText(formatNumber(Value(), FDecimals, false));
    selectAll();
    // The mouse press that gave the focus arrives after this event and would place the caret,
    // losing the selection; the flag lets mousePressEvent select again, once.
    m_selectOnClick = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (m_selectOnClick) {
        m_selectOnClick = false;
        selectAll();
    }
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    m_selectOnClick = false;
    // The base class gets the event in both branches, but exited is left out here, so its
    // listeners hear nothing of a value outside the range.
    if (!inRange()) {
        if (OnOutOfRange)
            OnOutOfRange(this);
        else
            modal::door().beep();
        QLineEdit::focusOutEvent(event);
        // The leave is not completed: the focus comes back with the text selected.
        QTimer::singleShot(0, this, [this] {
            // This waits for the event loop because the focus change is still under way inside
            // focusOutEvent.
            setFocus(Qt::OtherFocusReason);
            selectAll();
        });
        return;
    }
    QLineEdit::focusOutEvent(event);
    update();
    emit exited();
}

void TNumEdit::paintEvent(QPaintEvent* event) {
    // The base class would draw the stored text, which has no thousands separators, so only the
    // focused field is left to it; otherwise frame and text are drawn here.
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    const QMargins m = textMargins();
    r = r.marginsRemoved(m).adjusted(2, 0, -3, 0); // the margin, and 1 pixel more on the right
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.setFont(font());
    p.drawText(r, int(FAlignment | Qt::AlignVCenter), paintedText());
}

} // namespace pcr1

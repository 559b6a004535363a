#pragma once

#include <QLineEdit>
#include <functional>

namespace pcr1 {

// A single-line entry for numbers. Focused, it takes only the characters of a number and keeps
// the decimal places within `Decimals`; unfocused, it paints its value formatted (thousands
// separators if wished); on leaving, it can hold the focus until the value is within range.
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return FAlignment; }
    void setAlignment(Qt::Alignment a);
    int Decimals() const { return FDecimals; }
    void setDecimals(int d);
    double MaxValue() const { return FMaxValue; }
    void setMaxValue(double v) { FMaxValue = v; }
    double MinValue() const { return FMinValue; }
    void setMinValue(double v) { FMinValue = v; }
    bool ShowSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool on);
    // The number in the text: its digits and first decimal separator; negative when it begins with "-".
    double Value() const;
    static double parseNumber(const QString& text);
    // Integer digits the field takes: what a double holds exactly. More would be read as
    // something else (hundreds of digits as infinity).
    static constexpr int MaxIntegerDigits = 15;
    void setValue(double v);

    // Raised when the value is outside [MinValue, MaxValue] on leaving (a beep when none is set).
    std::function<void(TNumEdit*)> OnOutOfRange;
    // Runs first for every typed character; may change it (0 swallows it).
    std::function<void(TNumEdit*, QChar&)> OnKeyPress;

    // The text painted without the focus.
    QString paintedText() const;

    // The workstation's separators (defaults "," and ".").
    static QChar decimalSeparator();
    static QChar thousandSeparator();

    static QString formatNumber(double v, int decimals, bool separators);

signals:
    // The field was left (the range check passed).
    void exited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool allSelected() const;
    void refuse();
    bool inRange() const;
    static int integerDigits(const QString& text);

    Qt::Alignment FAlignment = Qt::AlignRight;
    int FDecimals = 2;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FShowSeparator = true;
    bool m_selectOnClick = false;
};

} // namespace pcr1

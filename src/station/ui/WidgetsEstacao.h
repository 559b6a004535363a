#pragma once

#include <QComboBox>
#include <QPushButton>

#include <functional>

namespace pcr1::station {

// The style keeps its drawings of buttons and drop-downs in the pixmap cache under a key that
// includes the palette's identity, and every palette set on a widget is a new one: a screen whose
// colours change with every animal would fill the cache with drawings never used again. Equal
// palettes are handed out as one shared palette, so colours seen before find their drawing.
const QPalette& paletaEstavel(const QPalette& p);

// A lookup's drop-down that tells when it closes.
class ListaEstacao : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> aoFechar;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class BotaoEstacao : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The screen's lookups, each a ListaEstacao.
inline constexpr const char* kLookups[] = {"dblkRaca", "DBLkGenero", "dblkCarimbo", "DBLkTipificacao",
                                           "DBLkQualidade"};

} // namespace pcr1::station

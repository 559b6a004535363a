#pragma once

#include <QComboBox>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyledItemDelegate>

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

// A cell of the day's grid, whose text takes as many lines as the row has: words stay whole
// where they can, and an ear tag (one long word) breaks where the column ends, so that the
// narrow panel shows every digit.
class CelulaQuebrada : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Lines the text takes in a column `largura` pixels wide (its cell is a grid line narrower),
    // as paint() breaks it.
    static int linhas(const QString& texto, const QFont& fonte, int largura);
    // The narrowest cell in which the text takes at most `maxLinhas` lines.
    static int larguraPara(const QString& texto, const QFont& fonte, int maxLinhas);
    static constexpr int kMargem = 2;
};

// An item of the manual disqualification list: its check box is drawn black on white whatever
// the list's colours, so that a tick stays readable on the red of a disqualified animal.
class ItemMarcavel : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The application's style with headers whose captions have a pixel of margin: the day's grid has
// six captions to show in 263 pixels.
class EstiloCabecalhoEstreito : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metrica, const QStyleOption* opcao = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Room left between the message line's text and its panel's sides.
inline constexpr int kMargemMensagem = 16;

// The largest size, up to `pontos`, at which the label's text fits within its contents (its
// margins kept), wrapped as the label wraps it; not below `minimo`.
int pontosQueCabem(const QLabel& l, const QSize& tamanho, const QString& texto, int pontos, int minimo = 11);

// Lines of a row of the day's grid.
inline constexpr int kLinhasSequencias = 2;

// The screen's lookups, each a ListaEstacao.
inline constexpr const char* kLookups[] = {"dblkRaca", "DBLkGenero", "dblkCarimbo", "DBLkTipificacao",
                                           "DBLkQualidade"};

} // namespace pcr1::station

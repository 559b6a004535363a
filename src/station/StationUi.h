#pragma once

// Presentation model of the station screen. The logic writes here; the Qt screen renders it and
// nothing else (it never reads the state records). Controls are addressed by their object names
// (edtBrinco, pnlAtalhoLote, ...), which are also the widgets' object names on the screen.

#include "platform/db/Types.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

namespace pcr1::station {

// Width of the "Sequências Geradas" panel: its six columns in 8-point type with the ear tag on
// one line.
inline constexpr int kLarguraPainelSequencias = 330;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

namespace cores {
inline constexpr Rgb prata{192, 192, 192};        // shortcut panel, normal
inline constexpr Rgb amareloClaro{247, 234, 164}; // shortcut panel, current step / ready
inline constexpr Rgb faceBotao{240, 240, 240};    // field panel and field, normal
inline constexpr Rgb azul{0, 0, 255};             // field text, normal
inline constexpr Rgb vermelho{255, 0, 0};         // anomaly / error text
inline constexpr Rgb branco{255, 255, 255};       // message text, field text on red
inline constexpr Rgb cinzaMensagem{96, 96, 96};   // message panel
inline constexpr Rgb preto{0, 0, 0};
} // namespace cores

struct ControlState {
    QString text;
    bool enabled = true;
    bool visible = true;
    Rgb color = cores::faceBotao;
    Rgb fontColor = cores::azul;
    int fontSize = 0; // 0: the screen's design size
    int left = -1;    // -1: as designed
    int width = -1;   // -1: as designed
    int height = -1;  // -1: as designed
};

// A lookup (drop-down list over a query): its rows, the key column, the shown column and what
// is selected. An empty `key` (null) means nothing is selected.
struct LookupState {
    QString keyField;
    QString listField;
    std::vector<db::Column> columns;
    std::vector<db::Row> rows;
    Value key;
    bool dropDownOpen = false;

    int columnIndex(const QString& name) const;
    int rowOfKey() const; // -1 when nothing or an unknown key is selected
    QString displayText() const;
    // Chooses the first row whose column equals the value; false (and no change) when none.
    bool selectWhere(const QString& column, const Value& v);
    void clear() { key = Value(); }
    void setRows(const std::vector<db::Column>& cols, const std::vector<db::Row>& r);
};

struct CheckItem {
    QString text;
    bool checked = false;
};

struct GridState {
    QStringList captions;
    QStringList fields;
    std::vector<QStringList> rows; // texts as shown
};

class StationUi {
public:
    StationUi();

    // Every control by object name. Unknown names are created on first use.
    ControlState& operator[](const QString& name) { return controls[name]; }
    const ControlState* find(const QString& name) const;
    std::map<QString, ControlState> controls;

    // Lookups: dblkRaca, DBLkGenero, dblkCarimbo, DBLkTipificacao, DBLkQualidade.
    std::map<QString, LookupState> lookups;
    // Check list of manual disqualification motives (dblkDesclassificacao).
    std::vector<CheckItem> desclassificacoes;
    QString textoDesclassificacao; // what the check list's edit shows when set by the program

    // Generated sequences grid (pnlSequenciaGerada).
    GridState sequenciasGeradas;

    // Message lines.
    void mensagem(const QString& text, Rgb color = cores::branco);
    void mensagemTecnica(const QString& text, Rgb color = cores::branco, int fontSize = 11);
    void limparMensagens();
    QString textoMensagem() const;
    QString textoMensagemTecnica() const;

    // Focus request: the control that should have the focus (empty: leave it).
    QString focus;
    bool selectAllOnFocus = false;
    void focar(const QString& name, bool selectAll = false);
    // Selects the whole text of the field where it stands (it keeps the focus and its text), so
    // that what is typed next replaces it.
    QString selecionarTexto;

    // Screen-level key handling (keys reach the screen before the focused control).
    bool keyPreview = true;

    // Screen geometry.
    int formWidth = 1024;
    int formHeight = 664;

    // The 2-second message timer.
    bool timerLimpaMensagem = false;

    // Bumped on every change the logic wants redrawn at once (pending events processed).
    std::uint64_t revision = 0;

    // Shortcut panels in the order of the keys F1..F12 (index 0 = F1).
    static const QStringList& atalhos();
};

} // namespace pcr1::station

#pragma once

#include "library/ModalDoor.h"
#include "platform/db/Query.h"
#include "platform/db/SqlLexer.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QString>
#include <functional>

// The station's identification label: the registration just made, the last label of the day,
// or a second copy chosen by slaughter sequence.
namespace pcr1::labels {

struct LayoutLabelCache;
class LabelSink;

// What the station hands to its label routine: the values it needs, and the two flags it keeps,
// updated in place.
struct SlaughterLabelState {
    // Station parameters.
    Value defaultCompany;
    Value metodoIdentificaAnimalAbate;
    Value idLayoutEtqIdentificaAbate;
    Value layout_etiqueta_ativo;
    Value novo_layout;
    QString portaImpressora;
    // The registration just made.
    Value idRegistroAbate;
    Value numeroCracha;
    // edtDataAbate, and the number typed in edtSequenciaAbate.
    QDate dataAbate;
    Value sequenciaSegundaVia;
    // Flags of the screen.
    bool segundaVia = false;
    bool ultimaEtiqueta = false;
    // Clears edtSequenciaAbate and hides PanelSequenciaAbate.
    std::function<void()> endSecondCopyEntry;
    // What the layout reads before the label's query, kept by the caller (may be null).
    LayoutLabelCache* layoutCache = nullptr;
    // Takes the layout's date of use to record later (unset: recorded at once).
    std::function<void(std::function<void()>)> markUsedLater;
};

// Prints the label the state asks for to `sink` (the printer, or a capture), reading on
// `connection` (the one the registration was written on). Notices of a missing or inactive layout
// end with SilentAbort; every other error reaches the caller with the flags cleared.
void PrintSlaughterLabel(db::Connection& connection, LabelSink& sink, SlaughterLabelState& state,
                         modal::ModalDoor& prompts);

// "Ultima Etiqueta": nothing unless animals are identified by label.
void PrintLastLabel(db::Connection& connection, LabelSink& sink, SlaughterLabelState& state,
                    modal::ModalDoor& prompts);

// Appends the current field row of a layout (TIPO, CONTEUDO, TAMANHO, FORMATO, ORDEM_REGISTRO) to
// the record-form query under construction, using the column types of the layout's own query.
// Column names and texts from the layout enter the statement only as quoted names and literals.
void AppendLayoutFieldColumn(QString& sql, const db::Query& Q_Campos, const db::Query& Q_SQL);

// Writes the record lines of an open record-form query: one line per record, each row's lines
// on their own. `write` receives each line without its line end.
void WriteRecordLines(const db::Query& q, const std::function<void(const QString&)>& write);

// SQL text helpers of the record form.
using db::sqlLiteral;
using db::sqlQuotedName;

} // namespace pcr1::labels

#pragma once

#include "platform/db/Types.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pcr1::db {
class Connection;
}
namespace pcr1::labels {
class LabelSink;
}

// The label unit: turns a label layout of the host database into printer text and sends it.
namespace pcr1::labels {

// One named parameter value for a layout's query.
struct TParametrosEtiqueta {
    QString nome; // compared without regard to case
    Value valor;  // may be null
    db::FieldType tipoDados = db::FieldType::Text;
};
using PParametrosEtiqueta = TParametrosEtiqueta*;

// Owns its entries: destroying the list disposes of every entry.
class TParametrosEtiquetaList {
public:
    TParametrosEtiquetaList() = default;
    TParametrosEtiquetaList(const TParametrosEtiquetaList&) = delete;
    TParametrosEtiquetaList& operator=(const TParametrosEtiquetaList&) = delete;

    int Add(PParametrosEtiqueta Value); // takes ownership
    int Add(TParametrosEtiqueta entry);
    PParametrosEtiqueta Get(int Index) const;
    // First entry whose name equals ParamName when both are upper-cased (accents included).
    PParametrosEtiqueta GetParam(const QString& ParamName) const;
    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> m_items;
};

// What printing a layout reads before the label's own query (the layout's active query text, the
// station printer's resolution, the layout's templates), kept by a caller that prints many labels of
// one layout on one session: the station keeps it until the lot is chosen again. Only what was read
// successfully is kept; a check that fails is made again on the next label.
struct LayoutLabelCache {
    long long session = -1;
    double layoutId = 0;
    QString company;
    std::optional<QString> activeSql; // LAYOUT_EXP.SQL of the layout while active
    std::optional<QString> resolution;
    struct Layout {
        QString sql, t203, t300, t600;
    };
    std::optional<Layout> layout;
    // Whether what it holds was read on this session for this layout and company; forgets it if not.
    bool serves(const db::Connection& connection, double layout, const QString& companyCode);
    void forget() { *this = {}; }
};

// Takes work to run later (the layout's date of use, once the operator has been answered); unset:
// the work runs at once.
using LaterWork = std::function<void(std::function<void()>)>;

// Fills a layout, sends one label per row of its query to `sink`; true when every label was
// handed over. Errors (layout checks, missing parameter, database, printer) reach the caller.
// `cache` (may be null) answers and keeps what the layout reads before its query.
bool PrintLayoutLabel(db::Connection& connection, LabelSink& sink, const TParametrosEtiquetaList& list,
                      const QString& port, double layoutId, LayoutLabelCache* cache = nullptr,
                      const LaterWork& later = {});
// The same with the parameters of a prepared statement: every parameter the text uses, in order,
// with the value and type bound to it (null when unbound).
bool PrintLabelWithQueryParams(db::Connection& connection, LabelSink& sink, const QString& sql,
                               const std::vector<db::Bind>& binds, const QString& port, double layoutId,
                               LayoutLabelCache* cache = nullptr, const LaterWork& later = {});

// Runs `print`, then records the layout's date of use whether it printed or not (a sink that
// uses no layout, such as a preview, records nothing); the printing's own error is the one that
// reaches the caller. With `later` the record is handed to it.
void PrintMarkingLayoutUsed(db::Connection& connection, const LabelSink& sink, double layoutId,
                            const std::function<void()>& print, const LaterWork& later = {});

// --- Helpers shared by the label routines ---------------------------------------------------

// A layout id as the messages show it: without decimals when it has none.
QString layoutIdText(double id);
// Names of the ":NAME" parameters of an Oracle statement, in order of first use, without
// duplicates (case-insensitive); literals, quoted names and comments are skipped.
QStringList sqlParameterNames(const QString& sql);
// Fills a template from one row: for each column in order, "<<NAME>>" (found with exact case)
// is replaced ignoring case by the value's text, then "<<UNICODE NAME>>" by the decoded value.
// A value holding ZPL command characters (^ ~) prints as text through the field hex escape
// (^FH), or, outside a field's data, is refused with an error naming the column and layout.
QString fillTemplate(const QString& templ, const std::vector<db::Column>& columns, const db::Row& row,
                     const QString& layoutId = QString());
// A layout's query only reads: anything but one SELECT (a WITH ending in SELECT included) is
// refused, naming the layout, before it runs.
void checkReadOnlyQuery(const QString& sql, const QString& layoutId);
// The value converted to the type it is to be bound with.
Value valueAs(const Value& v, db::FieldType type);
db::FieldType fieldTypeOf(const Value& v);

} // namespace pcr1::labels

/*
 * Builds the starting contents of the station screen's presentation model and supplies its lookup,
 * message and focus operations. The constructor fills the maps of controls and lookups with
 * captions, colours and column names, while rows and selection arrive later. A lookup stores only
 * the selected key and searches for its row on each request, so the shown text follows whatever
 * rows are loaded. The message and focus routines bump revision after changing state; a write
 * through operator[] does not, so the writer must do it when a redraw is wanted at once.
 */
#include "station/StationUi.h"

namespace pcr1::station {

// Compares names without regard to case and returns the first match, so "descricao" finds a
// DESCRICAO column. Callers must test for -1 before indexing a row.
int LookupState::columnIndex(const QString& name) const {
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int LookupState::rowOfKey() const {
    // Null equals null in Value, so without this test an empty selection would match a row whose
    // key cell is null.
    if (key.isNull())
        return -1;
    const int k = columnIndex(keyField);
    if (k < 0)
        return -1;
    // Rows are indexed by column position, so each row needs as many cells as there are columns.
    // With duplicate keys the first row wins.
    for (int i = 0; i < int(rows.size()); ++i)
        if (rows[i][k] == key)
            return i;
    return -1;
}

// Finds the row through the key column and reads the list column of that row. The text is empty
// when nothing is selected, the key is not among the rows or the list column is absent.
QString LookupState::displayText() const {
    const int r = rowOfKey();
    const int l = columnIndex(listField);
    if (r < 0 || l < 0)
        return {};
    return rows[r][l].toString();
}

bool LookupState::selectWhere(const QString& column, const Value& v) {
    // Both columns are resolved before the scan, so a missing one leaves the present selection
    // alone. For example, searching DESCRICAO in dblkRaca stores the ID_RACA of the matching row,
    // not its description.
    const int col = columnIndex(column);
    const int k = columnIndex(keyField);
    if (col < 0 || k < 0)
        return false;
    for (const auto& row : rows)
        if (row[col] == v) {
            key = row[k];
            return true;
        }
    return false;
}

// Leaves key as it was: a selection made before a reload holds if the new rows contain it,
// otherwise rowOfKey gives -1 until another is chosen. Columns and rows must come from the same
// result, since cells are found by position.
void LookupState::setRows(const std::vector<db::Column>& cols, const std::vector<db::Row>& r) {
    columns = cols;
    rows = r;
}

static void titulo(StationUi& ui, const char* name, const char* text) {
    auto& c = ui[QString::fromLatin1(name)];
    // Captions carry accents ("Raça", "Gênero") and are decoded as UTF-8; control names are plain
    // ASCII, for which Latin-1 is enough.
    c.text = QString::fromUtf8(text);
    c.color = cores::prata;
    c.fontColor = cores::preto;
}

StationUi::StationUi() {
    static const char* const teclas[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                         "F7", "F8", "F9", "F10", "F11", "F12"};
    // Pairs panel and key by position: i = 2 writes "F3" on pnlAtalhoLote. The temporary from
    // toLatin1() lives until the call ends, long enough for titulo to copy the name.
    for (int i = 0; i < 12; ++i)
        titulo(*this, atalhos()[i].toLatin1().constData(), teclas[i]);
    titulo(*this, "lblTopoLote", "Seq. Lote");
    titulo(*this, "lblTopoQtd", "Quantidade");
    titulo(*this, "lblTopoDestino", "Habilitação");
    titulo(*this, "lblTopoDataAbate", "Data Abate");
    titulo(*this, "lblTopoBrinco", "Brinco");
    titulo(*this, "lblTopoCracha", "Crachá");
    titulo(*this, "lblTopoRFID", "Identificador RFID");
    titulo(*this, "lblTopoSexo", "Sexo");
    titulo(*this, "lblTopoIdade", "Idade");
    titulo(*this, "lblTopoRaca", "Raça");
    titulo(*this, "lblTopoGenero", "Gênero");
    titulo(*this, "lblTopoCarimbo", "Carimbo");
    titulo(*this, "lblTopoDesclassificacao", "Desclassificação Manual");
    titulo(*this, "lblTopoTipificacao", "Tipificação");
    titulo(*this, "lblTopoQualidade", "Qualidade");
    titulo(*this, "lblTopoSeqAbate", "Seq. Abate");
    for (const char* n : {"lblDescricaoLote", "lblDescricaoQtd", "lblDescricaoDestino", "edtBrinco",
                          "edtCracha", "edtIdentificadorRFID"})
        (*this)[QString::fromLatin1(n)].text = QStringLiteral("?");
    (*this)[QStringLiteral("pnlAguardandoBrinco")].text = QStringLiteral("Aguardando Leitura de Brinco ...");
    (*this)[QStringLiteral("pnlAguardandoBrinco")].visible = false;
    (*this)[QStringLiteral("pnlAvisoPontoCracha")].text = QStringLiteral("Exec no Ponto de Ctrl #2");
    (*this)[QStringLiteral("pnlAvisoPontoCracha")].visible = false;
    (*this)[QStringLiteral("btnConfirma")].text = QStringLiteral("Confirma");
    (*this)[QStringLiteral("btnConfirma")].enabled = false;
    (*this)[QStringLiteral("PanelSequenciaAbate")].visible = false;
    (*this)[QStringLiteral("lblSequenciaAbate")].text = QStringLiteral("Seq. da 2ª via:");
    (*this)[QStringLiteral("lblSequenciaAbate")].fontSize = 11;
    (*this)[QStringLiteral("pnlSequenciaGerada")].visible = false;
    (*this)[QStringLiteral("lblTopoSequenciasGeradas")].text = QStringLiteral("Sequências Geradas");
    // The grey background is set only here; mensagem changes the text and its colour, never the
    // panel.
    auto& msg = (*this)[QStringLiteral("lblMensagem")];
    msg.fontColor = cores::branco;
    msg.color = cores::cinzaMensagem;
    msg.fontSize = 22;
    auto& tec = (*this)[QStringLiteral("lblMensagemTecnica")];
    tec.fontColor = cores::branco;
    tec.color = cores::cinzaMensagem;
    tec.fontSize = 11;

    // Toolbar (object name -> caption); tags are the screen's.
    (*this)[QStringLiteral("B_Sair")].text = QStringLiteral("Sair");
    (*this)[QStringLiteral("btnLeitorRFID")].text = QStringLiteral("Leitor RFID");
    (*this)[QStringLiteral("B_Porta")].text = QStringLiteral("Leitor CodBar");
    (*this)[QStringLiteral("B_SegundaVia")].text = QStringLiteral("Segunda Via");
    (*this)[QStringLiteral("B_UltimaEtiqueta")].text = QStringLiteral("Ultima Etiqueta");
    (*this)[QStringLiteral("B_Impressora")].text = QStringLiteral("Impressora");
    (*this)[QStringLiteral("B_CarregarGRF")].text = QStringLiteral("Carregar GRF");
    for (const char* n : {"btnLeitorRFID", "B_Porta", "B_SegundaVia", "B_UltimaEtiqueta", "B_Impressora",
                          "B_CarregarGRF", "B_Sair"}) {
        (*this)[QString::fromLatin1(n)].fontSize = 9;
        (*this)[QString::fromLatin1(n)].fontColor = cores::preto;
    }
    (*this)[QStringLiteral("lampLeitorRFID")].enabled = false;
    (*this)[QStringLiteral("lampLeitorCodBar")].enabled = false;

    // DESCRICAO is the common list column; dblkCarimbo gets it too and has it replaced below, so
    // its override must stay after this loop.
    for (const char* n : {"dblkRaca", "DBLkGenero", "dblkCarimbo", "DBLkTipificacao", "DBLkQualidade"}) {
        auto& l = lookups[QString::fromLatin1(n)];
        l.listField = QStringLiteral("DESCRICAO");
    }
    lookups[QStringLiteral("dblkRaca")].keyField = QStringLiteral("ID_RACA");
    lookups[QStringLiteral("DBLkGenero")].keyField = QStringLiteral("ID_ESPECIE_GADO");
    lookups[QStringLiteral("dblkCarimbo")].keyField = QStringLiteral("ID_RECEBIMENTO_GADO");
    lookups[QStringLiteral("dblkCarimbo")].listField = QStringLiteral("CARIMBO_RECEPCAO");
    lookups[QStringLiteral("DBLkTipificacao")].keyField = QStringLiteral("ID_TIPIFICACAO_CARCACA");
    lookups[QStringLiteral("DBLkQualidade")].keyField = QStringLiteral("ID_QUALIDADE_CARCACA");
    // This lookup is not in the loop above, so both of its columns are set here; the same column
    // serves as key and shown text.
    lookups[QStringLiteral("dblkDesclassificacao")].keyField = QStringLiteral("SIGLA");
    lookups[QStringLiteral("dblkDesclassificacao")].listField = QStringLiteral("SIGLA");

    // Captions and fields pair by index, so a column must be added or moved in both lists: the
    // third shows NUMERO_BRINCO under "Brinco".
    sequenciasGeradas.captions = {QStringLiteral("Seq."),   QStringLiteral("Lote"),
                                  QStringLiteral("Brinco"), QStringLiteral("Habilitação"),
                                  QStringLiteral("Idade"),  QStringLiteral("Sexo")};
    sequenciasGeradas.fields = {QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("NUMERO_LOTE"),
                                QStringLiteral("NUMERO_BRINCO"),   QStringLiteral("SIGLA"),
                                QStringLiteral("IDADE_DESCRICAO"), QStringLiteral("SEXO")};
}

// Unlike operator[], does not create a missing control. The pointer stays valid while other
// controls are added, because std::map does not move its elements.
const ControlState* StationUi::find(const QString& name) const {
    auto it = controls.find(name);
    return it == controls.end() ? nullptr : &it->second;
}

// Bumps revision even when text and colour are unchanged, so a repeated message still counts as a
// change.
void StationUi::mensagem(const QString& text, Rgb color) {
    auto& m = controls[QStringLiteral("lblMensagem")];
    m.text = text;
    m.fontColor = color;
    ++revision;
}

// Font size is rewritten on every call, so a size given for one message does not carry over to the
// next: omitting it goes back to 11.
void StationUi::mensagemTecnica(const QString& text, Rgb color, int fontSize) {
    auto& m = controls[QStringLiteral("lblMensagemTecnica")];
    m.text = text;
    m.fontColor = color;
    m.fontSize = fontSize;
    ++revision;
}

// Clears the texts only; colours and the technical line's size stay until the next message sets
// them.
void StationUi::limparMensagens() {
    controls[QStringLiteral("lblMensagem")].text.clear();
    controls[QStringLiteral("lblMensagemTecnica")].text.clear();
    ++revision;
}

QString StationUi::textoMensagem() const {
    const auto* m = find(QStringLiteral("lblMensagem"));
    return m ? m->text : QString();
}

QString StationUi::textoMensagemTecnica() const {
    const auto* m = find(QStringLiteral("lblMensagemTecnica"));
    return m ? m->text : QString();
}

// Holds one request: a later call replaces the name and the select-all choice of an earlier one.
void StationUi::focar(const QString& name, bool selectAll) {
    focus = name;
    selectAllOnFocus = selectAll;
    ++revision;
}

// The order is the meaning: a function key's index is its code minus VK_F1, so F12 gives 123 - 112
// = 11, pnlAtalhoConfirma. The constructor labels the panels by the same index.
const QStringList& StationUi::atalhos() {
    static const QStringList a = {
        QStringLiteral("pnlAtalhoTipificacao"), QStringLiteral("pnlAtalhoBrinco"),
        QStringLiteral("pnlAtalhoLote"),        QStringLiteral("pnlAtalhoCracha"),
        QStringLiteral("pnlAtalhoSexo"),        QStringLiteral("pnlAtalhoIdade"),
        QStringLiteral("pnlAtalhoRaca"),        QStringLiteral("pnlAtalhoDesclassificacao"),
        QStringLiteral("pnlAtalhoGenero"),      QStringLiteral("pnlAtalhoCarimbo"),
        QStringLiteral("pnlAtalhoQualidade"),   QStringLiteral("pnlAtalhoConfirma")};
    return a;
}

} // namespace pcr1::station

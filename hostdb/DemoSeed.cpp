/*
 * Fills an empty schema with a small plant and one day's schedule, in one transaction: company
 * settings, label layouts, station peripherals, service resources, classification tables, and four
 * lots with their orders, receivings, pens and animal documents. The fixed tables go in first and
 * the lots last, so a row finds the rows its ids refer to. The lots are described by LotSpec
 * values, which nested loops expand from lot to receiving, item and animal. Ages come from a
 * fixed-seed generator and the rest from constants and counters; dates count back from today, so
 * the same day and stations give the same rows.
 */
#include "hostdb/DemoSeed.h"

#include "hostdb/HostRows.h"
#include "platform/db/Connection.h"

#include <algorithm>
#include <map>

namespace pcr1::hostdb {

namespace {

// The literals here hold accented Portuguese, so their bytes are read as UTF-8. Callers with an
// optional text test the pointer first and pass Value() instead, which leaves the column null.
Value text(const char* s) {
    return Value(QString::fromUtf8(s));
}

// Label query of both demo layouts: one registration with its lot and destination.
const char* kLabelSql = "SELECT R.SEQUENCIA_ABATE, R.NUMERO_BRINCO, R.CRACHA, R.DATA_ABATE, R.SEXO,\n"
                        "       R.RESULTADO_CLASSIFICACAO, L.NUMERO_LOTE, D.SIGLA DESTINO\n"
                        "  FROM VEXOR_PEC.REGISTRO_ABATE R\n"
                        "  JOIN VEXOR_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
                        "  LEFT JOIN VEXOR_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE\n"
                        " WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE";

// The same label for three printer resolutions (dots scale with the resolution).
QString zplTemplate(double scale) {
    // Converts a length drawn for 203 dots per inch and rounds it to whole dots. At 300.0 / 203.0
    // the label width 406 becomes 600 and the bar width 2 becomes 3; at 600.0 / 203.0 they become
    // 1200 and 6.
    auto d = [scale](int v) { return QString::number(qRound(v * scale)); };
    // Each name in double angle brackets is a column of kLabelSql, DESTINO being its alias for
    // D.SIGLA, so a column renamed there must be renamed here too. ^CI28 selects UTF-8, and ^BC
    // prints CRACHA as a Code 128 barcode with its text below.
    return QStringLiteral("^XA^CI28^PW") + d(406) + QStringLiteral("^LL") + d(203) + QStringLiteral("\n") +
           QStringLiteral("^FO") + d(16) + QLatin1Char(',') + d(12) + QStringLiteral("^A0N,") + d(34) +
           QLatin1Char(',') + d(34) + QStringLiteral("^FDSEQ <<SEQUENCIA_ABATE>>^FS\n") +
           QStringLiteral("^FO") + d(16) + QLatin1Char(',') + d(52) + QStringLiteral("^A0N,") + d(22) +
           QLatin1Char(',') + d(22) + QStringLiteral("^FDBrinco <<NUMERO_BRINCO>>^FS\n") +
           QStringLiteral("^FO") + d(16) + QLatin1Char(',') + d(80) + QStringLiteral("^A0N,") + d(22) +
           QLatin1Char(',') + d(22) +
           QStringLiteral("^FDLote <<NUMERO_LOTE>> <<DESTINO>> <<RESULTADO_CLASSIFICACAO>> <<SEXO>>^FS\n") +
           QStringLiteral("^FO") + d(16) + QLatin1Char(',') + d(110) + QStringLiteral("^BY") + d(2) +
           QStringLiteral("^BCN,") + d(60) + QStringLiteral(",Y,N,N^FD<<CRACHA>>^FS\n^XZ");
}

// A small monochrome graphic as ZPL's download-graphic command (hexadecimal rows).
QString grfFile(const QString& name, int rows, int bytesPerRow, int seed) {
    // The bytes follow a formula rather than a picture: seed 11 makes the first row 0B121920.
    // Another seed shifts each byte, which gives files of the same size different contents.
    QString hex;
    for (int r = 0; r < rows; ++r) {
        for (int b = 0; b < bytesPerRow; ++b)
            hex +=
                QStringLiteral("%1").arg((r * 31 + b * 7 + seed) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        hex += QLatin1Char('\n');
    }
    // The command states the total of bytes and the bytes per row ahead of the data, padded to
    // five and three digits: 8 rows of 4 bytes give 00032 and 004. Both must agree with the rows
    // written above, as the printer reads the graphic by them.
    return QStringLiteral("~DGR:%1,%2,%3,\n")
               .arg(name)
               .arg(rows * bytesPerRow, 5, 10, QLatin1Char('0'))
               .arg(bytesPerRow, 3, 10, QLatin1Char('0')) +
           hex;
}

// A kind of animal to generate, with minMonths and maxMonths both included in its age range. The
// id and sex repeat a row of the species table in seedDemo and have to agree with it.
struct Species {
    int id;
    const char* sex;
    int minMonths, maxMonths;
};
// The ranges stay within the age bands that genderBands admits for each kind. kVaca, from 40 to 70
// months, yields bands 4 and 5, and its gender admits 3 to 5; a wider range could produce animals
// their own gender excludes.
const Species kBoi{1, "M", 20, 40}, kVaca{2, "F", 40, 70}, kNovilha{3, "F", 14, 30}, kGarrote{4, "M", 10, 22};

// Heads of one species within a receiving; each becomes one ITEM_RECEBIMENTO_GADO row and one pen
// row.
struct Item {
    Species species;
    int heads;
};

// One load of cattle. The vehicle is a CODIGO_EQUIPAMENTO from the vehicles table, and each load
// gets a GTA of its own; with gtaDisqualified set, that GTA is flagged and gains a history row.
struct Receiving {
    int vehicle;
    std::vector<Item> items;
    bool gtaDisqualified = false;
};

// Describes one lot. The values are filled in by position, so a field added or moved here shifts
// those of all four lots. Animal positions run on across the receivings: in lot 101, with loads of
// 20 and 10 heads, position 24 is the fifth animal of the second load.
struct LotSpec {
    int id;
    int sequence;
    int number;
    int destination;
    int downgradedTo; // 0: none
    int order;
    int owner;    // 0: none
    int accessor; // 0: none
    int farm;
    int lotProducer; // 0: none
    int lotFarm;     // 0: none
    std::vector<Receiving> receivings;
    // Handed out one per item, in order, and must hold at least one pen. Items beyond the end of
    // the list share the last.
    std::vector<const char*> pens;
    int docLength;                 // 16, 14, or 0 for both alternately
    std::vector<int> withoutDoc;   // animal positions (0-based, per lot) without a document
    // A position that is also in withoutDoc has no effect here, since an animal without a document
    // is skipped before this list is looked at.
    std::vector<int> docAnomalies; // positions whose document has anomaly history
};

// Repeats the limits of the bands table in seedDemo, upper ends included: 24 months is band 2 and
// 25 is band 3. Change both together, because the GTA totals and pen corrections use this function
// while the IDADE rows come from the table.
int bandOf(int months) {
    if (months <= 12)
        return 1;
    if (months <= 24)
        return 2;
    if (months <= 36)
        return 3;
    if (months <= 48)
        return 4;
    return 5;
}

} // namespace

// Suited to one run per schema: ids are constants, or counters that start from the same values, so
// a second run would write the same keys again. stationNames affects the peripherals alone, and an
// empty list leaves that table without rows.
void seedDemo(db::Connection& c, const QDate& today, const QStringList& stationNames) {
    db::runInTransaction(c, [&] {
        auto put = [&c](const char* table, const Row& row) { insertRow(c, QString::fromLatin1(table), row); };

        // --- company, settings ------------------------------------------------------------
        put("VEXOR_FIS.EMPRESA", {{"CODIGO_EMPRESA", demo::kCompany},
                                  {"RAZAO_SOCIAL", text("Frigorífico Demonstração Ltda.")},
                                  {"NOME_FANTASIA", text("Frigorífico Demo")},
                                  {"CGC", text("12.345.678/0001-95")}});
        put("VEXOR.CONFIG_VEXOR", {{"ID_CONFIG_VEXOR", 1},
                                   {"BUSCAR_SEQ_RASTREABILIDADE", 0},
                                   {"TIPO_SEQUENCIA_ABATE", text("E")},
                                   {"CODIGO_PAIS_EMPRESA", 1058}});

        // --- label layouts ------------------------------------------------------------------
        put("VEXOR_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", demo::kLayoutTemplate},
                                     {"DESCRICAO", text("Etiqueta identificação abate (ZPL)")},
                                     {"ATIVO", 1},
                                     {"NOVO_LAYOUT", 1},
                                     {"SQL", text(kLabelSql)},
                                     {"LAYOUT_ETIQUETA", zplTemplate(1.0)},
                                     {"LAYOUT_ETIQUETA_300dpi", zplTemplate(300.0 / 203.0)},
                                     {"LAYOUT_ETIQUETA_600dpi", zplTemplate(600.0 / 203.0)}});
        // The two layouts show the two ways to define a label from the same query. The one above
        // has NOVO_LAYOUT 1 and a whole ZPL template per resolution; this one has NOVO_LAYOUT 0
        // and no template, and its printer lines are built from the record and field rows written
        // next.
        put("VEXOR_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", demo::kLayoutRecord},
                                     {"DESCRICAO", text("Etiqueta identificação abate (registros)")},
                                     {"ATIVO", 1},
                                     {"NOVO_LAYOUT", 0},
                                     {"SQL", text(kLabelSql)}});
        {
            // Record form: each record is one printer line made of fixed-width fields.
            struct Field {
                // C marks conteudo as literal printer text and V as the name of a column of
                // kLabelSql.
                const char* tipo;
                const char* conteudo;
                // For a literal this is its exact length, trailing blank included: the SEQ literal
                // counts 25 characters. Count again whenever a literal changes. For a column it is
                // the width set aside, such as 16 for the ear tag.
                int tamanho;
                // Number or date mask of a column, null where there is none.
                const char* formato;
            };
            const std::vector<std::vector<Field>> records = {
                {{"C", "^XA^CI28", 8, nullptr}},
                {{"C", "^FO16,12^A0N,34,34^FDSEQ ", 25, nullptr},
                 {"V", "SEQUENCIA_ABATE", 8, "99999990"},
                 {"C", "^FS", 3, nullptr}},
                {{"C", "^FO16,52^A0N,22,22^FDBrinco ", 28, nullptr},
                 {"V", "NUMERO_BRINCO", 16, nullptr},
                 {"C", "^FS", 3, nullptr}},
                {{"C", "^FO16,80^A0N,22,22^FDAbate ", 27, nullptr},
                 {"V", "DATA_ABATE", 11, "DD/MM/YYYY"},
                 {"C", "Lote ", 5, nullptr},
                 {"V", "NUMERO_LOTE", 8, "99999990"},
                 {"C", "^FS", 3, nullptr}},
                {{"C", "^XZ", 3, nullptr}},
            };
            // Both ids run on across the whole layout, ending at 5 records and 13 fields, while
            // ORDEM starts again at 1 for the fields of each record.
            int recordId = 0, fieldId = 0;
            for (size_t r = 0; r < records.size(); ++r) {
                ++recordId;
                put("VEXOR_VEN.LAYOUT_EXP_REGISTRO", {{"ID_LAYOUT_EXP_REGISTRO", recordId},
                                                      {"ID_LAYOUT_EXP", demo::kLayoutRecord},
                                                      {"ORDEM", int(r + 1)}});
                for (size_t f = 0; f < records[r].size(); ++f) {
                    const Field& fd = records[r][f];
                    // Braced initialisers are evaluated left to right, so ++fieldId has already
                    // happened when NOME reads fieldId: field 1 is CAMPO_1. NOME must therefore
                    // stay below the id.
                    put("VEXOR_VEN.LAYOUT_EXP_CAMPO", {{"ID_LAYOUT_EXP_CAMPO", ++fieldId},
                                                       {"ID_LAYOUT_EXP_REGISTRO", recordId},
                                                       {"ORDEM", int(f + 1)},
                                                       {"NOME", QStringLiteral("CAMPO_%1").arg(fieldId)},
                                                       {"TIPO", text(fd.tipo)},
                                                       {"CONTEUDO", text(fd.conteudo)},
                                                       {"TAMANHO", fd.tamanho},
                                                       {"FORMATO", fd.formato ? text(fd.formato) : Value()}});
                }
            }
        }

        // --- graphic packages ---------------------------------------------------------------
        const char* packages[] = {"Logotipo do frigorífico", "Selo SIF", "Selos de exportação"};
        int fileId = 0;
        for (int p = 1; p <= 3; ++p) {
            put("VEXOR_PCP.PACOTE_GRF", {{"ID_PACOTE_GRF", p}, {"DESCRICAO", text(packages[p - 1])}});
            // The third package has two files and the others one, which makes four: PCT1F1,
            // PCT2F1, PCT3F1 and PCT3F2. The seed p * 10 + f, from 11 to 32, gives each its own
            // contents.
            for (int f = 1; f <= (p == 3 ? 2 : 1); ++f) {
                const QString name = QStringLiteral("PCT%1F%2.GRF").arg(p).arg(f);
                put("VEXOR_PCP.ARQUIVOS_GRF", {{"ID_ARQUIVOS_GRF", ++fileId},
                                               {"ID_PACOTE_GRF", p},
                                               {"NOME_ARQUIVO", name},
                                               {"ARQUIVO", grfFile(name, 8, 4, p * 10 + f)}});
            }
        }
        // Packages 1 and 2 go with the template layout. Package 3 is linked to no layout, and the
        // record layout has no package, so both unlinked cases exist in the data.
        put("VEXOR_VEN.LAYOUT_EXP_GRF", {{"ID_LAYOUT_EXP", demo::kLayoutTemplate}, {"ID_PACOTE_GRF", 1}});
        put("VEXOR_VEN.LAYOUT_EXP_GRF", {{"ID_LAYOUT_EXP", demo::kLayoutTemplate}, {"ID_PACOTE_GRF", 2}});

        // --- station parameters of the company ------------------------------------------------
        put("VEXOR_PEC.PARAMETROS", {{"CODIGO_EMPRESA", demo::kCompany},
                                     {"PONTO_LEITURA_CRACHA_RASTREAB", 1},
                                     {"METODO_IDENTIFICA_ANIMAL_ABATE", text("E")},
                                     {"ID_LAYOUT_ETQ_IDENTIFICA_ABATE", demo::kLayoutTemplate},
                                     {"MODO_DESCLASSIFICACAO_RASTREAB", 2},
                                     {"MOTIVO_DESCLASSIFICA_CANALETA", text("DESCLASSIFICADO NA CANALETA")},
                                     {"UTILIZA_SEQ_ESCALA_ABATE", 0},
                                     {"PERMITE_ALTERAR_SEQ_ABATE", 0},
                                     {"LIMPA_BRINCO_PRIMEIRO_PONTO", 1},
                                     {"OBRIGA_RACA_PRIMEIRO_PONTO", 1},
                                     {"INFORMA_GENERO_PRIMEIRO_PONTO", 1},
                                     {"TOLERANCIA_MES", 2},
                                     {"UTILIZA_TOLERANCIA_DESCL_IDADE", 1},
                                     {"EXIBIR_QUADRO_PONTO1", 1},
                                     {"INFORMAR_VEICULO_PONTO1", 1},
                                     {"PONTO_DESCLASS_CRONOLOGIA", text("CAL")},
                                     {"NAO_ALTERA_CLASSIF_PONTO_ANT", 1},
                                     {"CADASTRAR_GTA_LOTE_ABATE", 0},
                                     {"ABATE_GENERO_NAO_NEGOCIADO", 1}});

        // --- workstation peripherals: barcode reader on COM1; the RFID field is shown and its
        // reader set up on COM2, but its port is opened only once TIPO_LEITOR_2 is "S" --------
        int stationRow = 0;
        QStringList seen;
        for (const QString& station : stationNames) {
            // Trimmed and put in capitals before the comparison, so abate-01 and ABATE-01 count as
            // one station. Blank names and repeats are skipped, and since stationRow advances on
            // insertion alone, the ids have no gaps.
            const QString name = station.trimmed().toUpper();
            if (name.isEmpty() || seen.contains(name))
                continue;
            seen << name;
            // Both readers have the same speed, data bits, parity and flow control, and frame a
            // reading between the control characters STX (02) and ETX (03). They differ in port
            // and type. The printer resolution and the balance settings are alike for all
            // stations.
            put("VEXOR_PCP.PARAMETRO_BALANCA", {{"ID_PARAMETRO_BALANCA", ++stationRow},
                                                {"CODIGO_EMPRESA", demo::kCompany},
                                                {"ESTACAO", name},
                                                {"ARMAZENA_BUFFER", 0},
                                                {"BALANCA", text("NENHUMA")},
                                                {"UTILIZA_ESTABILIZACAO_BALANCA", 1},
                                                {"UTILIZA_ESTABILIZACAO_BALANCAO", 1},
                                                {"PORTA_LEITOR", text("COM1")},
                                                {"TIPO_LEITOR", text("S")},
                                                {"STRING_INICIO_LEITOR", text("\x02")},
                                                {"STRING_FIM_LEITOR", text("\x03")},
                                                {"BITS_SEGUNDOS_LEITOR", 9600},
                                                {"BITS_DADOS_LEITOR", 8},
                                                {"BITS_PARADA_LEITOR", 1.0},
                                                {"PARIDADE_LEITOR", text("NENHUM")},
                                                {"CONTROLE_FLUXO_LEITOR", text("NENHUM")},
                                                {"ENVIAR_FEEDBACK_LEITOR_SERIAL", 0},
                                                {"ATIVA_LEITOR_2", 1},
                                                {"PORTA_LEITOR_2", text("COM2")},
                                                {"TIPO_LEITOR_2", text("N")},
                                                {"STRING_INICIO_LEITOR_2", text("\x02")},
                                                {"STRING_FIM_LEITOR_2", text("\x03")},
                                                {"BITS_SEGUNDOS_LEITOR_2", 9600},
                                                {"BITS_DADOS_LEITOR_2", 8},
                                                {"BITS_PARADA_LEITOR_2", 1.0},
                                                {"PARIDADE_LEITOR_2", text("NENHUM")},
                                                {"CONTROLE_FLUXO_LEITOR_2", text("NENHUM")},
                                                {"ENV_FEEDBACK_LEITOR_SERIAL_2", 0},
                                                {"UTILIZA_LEITOR_PH", 0},
                                                {"USA_SPOOL_IMPRESSAO_ETIQUETA", 0},
                                                {"TERMINAL_SEM_PORTA_SERIAL", 0},
                                                {"TERMINAL_DIF", 0},
                                                {"RESOLUCAO_IMPRESSORA_ZEBRA", text("1")}});
        }

        // --- traceability service -----------------------------------------------------------
        put("VEXOR_MAT.INTEGRACAO_API", {{"ID_INTEGRACAO_API", 1},
                                         {"NOME", text("ECOTRACE")},
                                         {"USUARIO", text("integracao@frigorifico-demo.com.br")},
                                         {"SENHA", text("demo-ecotrace")},
                                         {"URL", text(demo::kServiceUrl)}});
        // Pairs of resource name and path, the path being stored in STORED_PROCEDURE. seedFullDay
        // looks up EnviaCorrelacionamentoAbate by name to log its correlations, so that spelling
        // must stay as it is.
        const char* resources[][2] = {
            {"EscalaAbate", "/api/v1/escala-abate"},
            {"EnviaCorrelacionamentoAbate", "/api/v1/correlacionamento-abate"},
            {"EnviaClassificacaoAbate", "/api/v1/classificacao-abate"},
            {"SolicitaCodigoBarras", "/api/v1/codigo-barras"},
            {"AtualizaPeso", "/api/v1/atualiza-peso"},
            {"AtualizaPesoResgate", "/api/v1/atualiza-peso-resgate"},
            {"CancelaPeso", "/api/v1/cancela-peso"},
            {"CancelaPesoMorto", "/api/v1/cancela-peso-morto"},
            {"ConsultaSequencial", "/api/v1/consulta-sequencial"},
        };
        // Ids follow the order of the array, so a resource inserted in the middle renumbers those
        // after it.
        int resourceId = 0;
        for (const auto& r : resources)
            put("VEXOR_MAT.INTEGRACAO_RECURSO", {{"ID_INTEGRACAO_RECURSO", ++resourceId},
                                                 {"ID_INTEGRACAO_API", 1},
                                                 {"NOME_RECURSO", text(r[0])},
                                                 {"STORED_PROCEDURE", text(r[1])}});

        // --- classification tables ----------------------------------------------------------
        const struct {
            int id;
            const char* code;
            const char* desc;
            // Both ends belong to the band, and the bands meet without gap or overlap: 12 closes
            // the first and 13 opens the second. The last one is open in practice, with 999 as its
            // upper end.
            int from, to;
        } bands[] = {{1, "1", "0 a 12 meses", 0, 12},
                     {2, "2", "13 a 24 meses", 13, 24},
                     {3, "3", "25 a 36 meses", 25, 36},
                     {4, "4", "37 a 48 meses", 37, 48},
                     {5, "5", "Acima de 48 meses", 49, 999}};
        for (const auto& b : bands)
            put("VEXOR_PEC.IDADE", {{"ID_IDADE", b.id},
                                    {"CODIGO_IDADE", text(b.code)},
                                    {"DESCRICAO", text(b.desc)},
                                    {"MESES_INICIO", b.from},
                                    {"MESES_FIM", b.to}});
        // The place in the array plus one is the ID_GENERO. genderBands and the species below
        // refer to these numbers, so the order matters.
        const char* genders[] = {"Boi", "Vaca", "Novilha", "Garrote", "Touro"};
        for (int g = 1; g <= 5; ++g)
            put("VEXOR_PEC.GENERO", {{"ID_GENERO", g}, {"DESCRICAO", text(genders[g - 1])}});
        // Age bands each gender admits; the bull (5) has none, so it admits every band.
        const int genderBands[][2] = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4},
                                      {2, 5}, {3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}};
        int gi = 0;
        for (const auto& gb : genderBands)
            put("VEXOR_PEC.GENERO_IDADE",
                {{"ID_GENERO_IDADE", ++gi}, {"ID_GENERO", gb[0]}, {"ID_IDADE", gb[1]}});
        const struct {
            int id;
            const char* desc;
            const char* sex;
            int active;
        } species[] = {{1, "BOI", "M", 1},     {2, "VACA", "F", 1},  {3, "NOVILHA", "F", 1},
                       {4, "GARROTE", "M", 1}, {5, "TOURO", "M", 1}, {6, "BUBALINO", "M", 0}};
        // Species 1 to 5 point to the gender of the same number; the sixth, which is inactive, has
        // none and gets a null. Each species, the inactive one included, also gets a weighing
        // classification with the same id.
        for (const auto& s : species) {
            put("VEXOR_PEC.ESPECIE_GADO", {{"ID_ESPECIE_GADO", s.id},
                                           {"DESCRICAO", text(s.desc)},
                                           {"SEXO", text(s.sex)},
                                           {"ATIVO", s.active},
                                           {"ID_GENERO", s.id <= 5 ? Value(s.id) : Value()}});
            put("VEXOR_PEC.CLASSIFICACAO_PESAGEM", {{"ID_CLASSIFICACAO_PESAGEM", s.id},
                                                    {"CODIGO_EMPRESA", demo::kCompany},
                                                    {"ID_ESPECIE_GADO", s.id},
                                                    {"DESCRICAO", text(s.desc)}});
        }
        put("VEXOR_PEC.LINHA_ABATE",
            {{"ID_LINHA_ABATE", 1}, {"DESCRICAO", text("Linha 1 - Zebuínos")}, {"PADRAO", 1}});
        put("VEXOR_PEC.LINHA_ABATE",
            {{"ID_LINHA_ABATE", 2}, {"DESCRICAO", text("Linha 2 - Europeus")}, {"PADRAO", 0}});
        const struct {
            int id, code;
            const char* desc;
            // 0 stands for no line and is written as null, as for breed 4; the other breeds name
            // one of the two lines above.
            int line;
        } breeds[] = {{1, 1, "NELORE", 1},
                      {2, 2, "ANGUS", 2},
                      {3, 3, "BRANGUS", 2},
                      {4, 4, "CRUZAMENTO INDUSTRIAL", 0},
                      {5, 5, "GUZERÁ", 1}};
        for (const auto& b : breeds)
            put("VEXOR_PEC.RACA", {{"ID_RACA", b.id},
                                   {"CODIGO_RACA", b.code},
                                   {"DESCRICAO", text(b.desc)},
                                   {"ID_LINHA_ABATE", b.line ? Value(b.line) : Value()}});
        const struct {
            int id;
            const char* desc;
            int active;
        } typifications[] = {
            {1, "MACHO JOVEM", 1}, {2, "MACHO ADULTO", 1}, {3, "FÊMEA", 1}, {4, "TOURUNO", 0}};
        // Type 4 goes in as inactive beside three active ones.
        for (const auto& t : typifications)
            put("VEXOR_PEC.TIPIFICACAO_CARCACA",
                {{"ID_TIPIFICACAO_CARCACA", t.id}, {"DESCRICAO", text(t.desc)}, {"ATIVO", t.active}});
        const char* qualities[] = {"1 - AUSENTE", "2 - ESCASSO", "3 - MEDIANO", "4 - UNIFORME",
                                   "5 - EXCESSIVO"};
        for (int q = 1; q <= 5; ++q)
            put("VEXOR_PEC.QUALIDADE_CARCACA",
                {{"ID_QUALIDADE_CARCACA", q}, {"DESCRICAO", text(qualities[q - 1])}});

        // --- disqualification motives and the destinations' rules --------------------------
        const struct {
            int id;
            // Other rows cite a motive by this code and not by its id: CRONO in the destinations,
            // GTA-VENC and VAC in the anomaly histories, and several more in seedFullDay. A code
            // renamed here must be renamed there.
            const char* sigla;
            const char* desc;
            int chute;  // offered for manual disqualification
            int active; // -1: null (counts as active)
        } motives[] = {
            {1, "B#D.I.A.", "ANIMAL SEM D.I.A.", 0, 1},
            {2, "S#D.I.A.", "SEXO DIVERGENTE DO D.I.A.", 0, 1},
            {3, "I#D.I.A.", "IDADE DIVERGENTE DO D.I.A.", 0, 1},
            {4, "R#D.I.A.", "RAÇA DIVERGENTE DO D.I.A.", 0, 1},
            {5, "S#RECEB", "SEXO EXCEDE O RECEBIMENTO", 0, 1},
            {6, "CRONO", "CRONOLOGIA DENTÁRIA ACIMA DO LIMITE", 0, 1},
            {7, "SB", "ANIMAL SEM BRINCO", 0, 1},
            {8, "GTA-VENC", "GTA VENCIDA", 0, 1},
            {9, "VAC", "VACINAÇÃO NÃO COMPROVADA", 0, 1},
            {10, "PROP-BLOQ", "PROPRIEDADE BLOQUEADA", 0, 1},
            {11, "CONTUSAO", "CONTUSÃO", 1, 1},
            {12, "ABSCESSO", "ABSCESSO VACINAL", 1, -1},
            {13, "TUBERC", "SUSPEITA DE TUBERCULOSE", 1, 1},
            {14, "CISTI", "CISTICERCOSE", 1, 1},
            {15, "OBSOLETO", "MOTIVO DESATIVADO", 1, 0},
        };
        // ATIVO ends up in three states: null for motive 12, 0 for motive 15 and 1 for the others.
        // VISIB_CALHA is 1 from motive 11 on, the inactive one included.
        for (const auto& m : motives)
            put("VEXOR_PEC.MOTIVO_DESCLASSIFICACAO", {{"ID_MOTIVO_DESCLASSIFICACAO", m.id},
                                                      {"SIGLA", text(m.sigla)},
                                                      {"DESCRICAO", text(m.desc)},
                                                      {"ATIVO", m.active < 0 ? Value() : Value(m.active)},
                                                      {"VISIB_CALHA", m.chute}});
        // These are the ids of DESTINO_ABATE, shared by the rules, the codes and the lots below.
        // MI is the destination whose lots are written as not traced. seedFullDay uses the same
        // ids as plain 1, 2 and 3, so renumbering here affects it as well.
        enum { UE = 1, MI = 2, CHINA = 3 };
        const struct {
            int id;
            const char* sigla;
            const char* desc;
            // One flag drives the whole group of chronology columns. With 1 the destination gets
            // limits of 0 to 30 months and the motive CRONO; with 0 the form, the limits and the
            // motive stay null.
            int chronology;
        } destinations[] = {
            {UE, "UE", "UNIÃO EUROPEIA", 1}, {MI, "MI", "MERCADO INTERNO", 0}, {CHINA, "CHINA", "CHINA", 1}};
        for (const auto& d : destinations)
            put("VEXOR_PEC.DESTINO_ABATE",
                {{"ID_DESTINO_ABATE", d.id},
                 {"SIGLA", text(d.sigla)},
                 {"DESCRICAO", text(d.desc)},
                 {"UTILIZA_CRONOLOGIA", d.chronology},
                 {"FORMA_CLASSIFICACAO_CRONOLOGIA", d.chronology ? text("DIA") : Value()},
                 {"EXIGENCIA_CRONOLOGIA", d.chronology},
                 {"MES_MININO_CRONOLOGIA", d.chronology ? Value(0) : Value()},
                 {"MES_MAXIMO_CRONOLOGIA", d.chronology ? Value(30) : Value()},
                 {"MOTIVO_DESCLASS_CRONOLOGIA", d.chronology ? text("CRONO") : Value()}});
        // Which motives disqualify for each destination: the export markets for the document
        // anomalies, the domestic market only for the sanitary ones.
        const std::map<int, std::vector<int>> disqualifying = {
            {UE, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14}},
            {CHINA, {1, 3, 6, 7, 9, 13, 14}},
            {MI, {13, 14}},
        };
        // Each destination gets a row for each motive from 1 to 14, with 0 where it does not
        // disqualify: 42 rows in all. The map iterates by key, so ids 1 to 14 belong to UE, 15 to
        // 28 to MI and 29 to 42 to CHINA. Motive 11 is in none of the lists and gets 0 three
        // times; motive 15, the inactive one, has no rule.
        int ruleId = 0;
        for (const auto& [dest, ids] : disqualifying)
            for (int m = 1; m <= 14; ++m)
                put("VEXOR_PEC.DESTINO_ABATE_MOTIVO",
                    {{"ID_DESTINO_ABATE_MOTIVO", ++ruleId},
                     {"ID_DESTINO_ABATE", dest},
                     {"ID_MOTIVO_DESCLASSIFICACAO", m},
                     {"DESCLASSIFICA", std::find(ids.begin(), ids.end(), m) != ids.end() ? 1 : 0}});
        // Identification codes: the European list has all three, China its own two, the
        // domestic market none (the station's defaults apply).
        const struct {
            int dest;
            const char* sigla;
            // The destination's own form of sigla: unchanged for UE, and with -CN added for CHINA.
            const char* code;
        } codes[] = {{UE, "NR", "NR"},
                     {UE, "SB", "SB"},
                     {UE, "SB-EX", "SB-EX"},
                     {CHINA, "NR", "NR-CN"},
                     {CHINA, "SB", "SB-CN"}};
        int codeId = 0;
        for (const auto& k : codes)
            put("VEXOR_PEC.SIGLA_IDENT_RASTREABILIDADE", {{"ID_SIGLA_IDENT_RASTREABILIDADE", ++codeId},
                                                          {"ID_DESTINO_ABATE", k.dest},
                                                          {"SIGLA", text(k.sigla)},
                                                          {"IDENTIFICACAO_SIGLA", text(k.code)},
                                                          {"ATIVO", 1}});

        // --- producers, farms, vehicles -----------------------------------------------------
        const struct {
            // Farms and lots refer to these ids. Entity 4 owns no farm; lot 104 names it as
            // accessor and has no owner.
            int id;
            const char* name;
            const char* doc;
            const char* rg;
        } entities[] = {{1, "JOSÉ CARLOS PEREIRA", "123.456.789-09", "1234567 SSP/MS"},
                        {2, "AGROPECUÁRIA BOA VISTA LTDA", "23.456.789/0001-10", "283.456.789"},
                        {3, "MARIA APARECIDA SOUZA", "987.654.321-00", "7654321 SSP/GO"},
                        {4, "CORRETORA DE GADO CENTRO-OESTE", "34.567.890/0001-21", "384.567.890"},
                        {5, "ANTÔNIO FERREIRA LIMA", "456.789.123-45", "4567891 SSP/MT"}};
        for (const auto& e : entities)
            put("VEXOR_VEN.ENTIDADE", {{"ID_ENTIDADE", e.id},
                                       {"NOME", text(e.name)},
                                       {"CPF_CNPJ", text(e.doc)},
                                       {"RG_INSCRICAO", text(e.rg)}});
        const struct {
            int id;
            const char* name;
            const char* city;
            const char* uf;
            // Null where the farm has none, which leaves the column null; farm 2 alone has one.
            const char* cnpj;
            const char* ie;
            // ID_ENTIDADE of the holder, which is why the entities are written before the farms.
            int owner;
        } farms[] = {{1, "FAZENDA SANTA LUZIA", "CAMPO GRANDE", "MS", nullptr, "28.123.456-7", 1},
                     {2, "FAZENDA BOA VISTA", "RIO VERDE", "GO", "23.456.789/0002-00", "10.234.567-8", 2},
                     {3, "SÍTIO TRÊS IRMÃOS", "JATAÍ", "GO", nullptr, "10.345.678-9", 3},
                     {4, "FAZENDA ÁGUA LIMPA", "CÁCERES", "MT", nullptr, "13.456.789-0", 5}};
        for (const auto& f : farms)
            put("VEXOR_PEC.PROPRIEDADE_RURAL", {{"ID_PROPRIEDADE_RURAL", f.id},
                                                {"DESCRICAO", text(f.name)},
                                                {"CIDADE", text(f.city)},
                                                {"UF", text(f.uf)},
                                                {"CNPJ_PROPRIEDADE", f.cnpj ? text(f.cnpj) : Value()},
                                                {"INSCRICAO_PRODUTOR", text(f.ie)},
                                                {"ID_ENTIDADE", f.owner}});
        const struct {
            // The receivings of the lots cite this code. Vehicle 101 brings two loads, the first
            // of lot 101 and the one of lot 104.
            int code;
            const char* desc;
            const char* plate;
            const char* stamp;
        } vehicles[] = {{101, "CAMINHÃO BOIADEIRO TRUCADO", "ABC1D23", "CR-0101"},
                        {102, "CAMINHÃO BOIADEIRO TOCO", "EFG4H56", "CR-0102"},
                        {103, "CARRETA BOIADEIRA", "IJK7L89", "CR-0203"},
                        {104, "CARRETA BOIADEIRA 2 PISOS", "MNO1P23", "CR-0304"}};
        for (const auto& v : vehicles)
            put("VEXOR_FRO.EQUIPAMENTO", {{"CODIGO_EQUIPAMENTO", v.code},
                                          {"DESCRICAO", text(v.desc)},
                                          {"PLACA", text(v.plate)},
                                          {"CARIMBO_RECEPCAO", text(v.stamp)}});

        // --- the day's schedule -------------------------------------------------------------
        const std::vector<LotSpec> lots = {
            {101,
             1,
             501,
             UE,
             0,
             1001,
             1,
             0,
             1,
             1,
             1,
             {{101, {{kBoi, 20}}}, {102, {{kNovilha, 10}}, true}},
             {"C01", "C02"},
             16,
             {7, 24},
             {3, 11}},
            {102,
             2,
             502,
             MI,
             0,
             1002,
             2,
             0,
             2,
             0,
             0,
             {{103, {{kVaca, 12}, {kBoi, 8}}}},
             {"C03"},
             16,
             {5, 13, 18},
             {2}},
            {103,
             3,
             503,
             CHINA,
             0,
             1003,
             3,
             0,
             3,
             0,
             0,
             {{104, {{kBoi, 15}}}},
             {"C04", "C05"},
             14,
             {9, 14},
             {4}},
            {104,
             4,
             504,
             UE,
             MI,
             1004,
             0,
             4,
             4,
             0,
             0,
             {{101, {{kGarrote, 6}, {kNovilha, 4}}}},
             {"C06"},
             0,
             {},
             {}},
        };
        // The counters advance before use, so the first receiving is 2001, the first item 3001,
        // the first pen row 4001 and the first GTA 5001. docId has to start at 0, because 0 marks
        // an animal without a document. historyId serves both the GTA and the document histories,
        // which leaves gaps in each table but no repeats.
        int receivingId = 2000, itemId = 3000, penId = 4000, gtaId = 5000, docId = 0, short6 = 100000,
            historyId = 0, penRegId = 0, orderItemId = 0, invoiceId = 0;
        // Used for ages alone. The first draw, next(21) for a kBoi, is 54236 % 21 = 14, which
        // makes the first animal 20 + 14 = 34 months old.
        quint32 rnd = 12345;
        auto next = [&rnd](int n) {
            // The unsigned product wraps at 2^32. The result is taken from the high half because
            // the low bits of this kind of generator repeat in short cycles.
            rnd = rnd * 1103515245u + 12345u;
            return int((rnd >> 16) % quint32(n));
        };
        // Each lot has an order of its own. Within a lot the rows go from order to lot to
        // receiving to GTA to document, each citing ids written before it, so the steps cannot
        // change places freely.
        for (const LotSpec& lot : lots) {
            put("VEXOR_PEC.ORDEM_COMPRA_GADO",
                {{"ID_ORDEM_COMPRA_GADO", lot.order},
                 {"CODIGO_EMPRESA", demo::kCompany},
                 {"DATA_ABATE", Value(today)},
                 {"ID_ENTIDADE_PROPRIETARIO", lot.owner ? Value(lot.owner) : Value()},
                 {"ID_ENTIDADE_ACESSOR", lot.accessor ? Value(lot.accessor) : Value()},
                 {"ID_PROPRIEDADE_RURAL", lot.farm}});
            // Orders with an odd number get two invoices and the others one: 1001 has 10011 and
            // 10012. The access key is 5124 plus the number padded to 40 digits, 44 in all.
            for (int n = 1; n <= (lot.order % 2 ? 2 : 1); ++n)
                put("VEXOR_PEC.NOTA_FISCAL_PRODUTOR",
                    {{"ID_NOTA_FISCAL_PRODUTOR", ++invoiceId},
                     {"ID_ORDEM_COMPRA_GADO", lot.order},
                     {"NUMERO_NOTA_FISCAL_PRODUTOR", QString::number(lot.order * 10 + n)},
                     {"CHAVE_ACESSO",
                      QStringLiteral("5124%1").arg(lot.order * 1000 + n, 40, 10, QLatin1Char('0'))},
                     {"DATA_EMISSAO", Value(today.addDays(-2))}});
            // The order has one row per species, so the heads are summed over all its receivings.
            // Lot 102 gives 8 of species 1 and 12 of species 2, in that order because the map
            // sorts by id, although the lot lists species 2 first.
            std::map<int, int> orderHeads;
            for (const Receiving& r : lot.receivings)
                for (const Item& it : r.items)
                    orderHeads[it.species.id] += it.heads;
            for (const auto& [sp, heads] : orderHeads)
                put("VEXOR_PEC.ITEM_ORDEM_COMPRA_GADO", {{"ID_ITEM_ORDEM_COMPRA_GADO", ++orderItemId},
                                                         {"ID_ORDEM_COMPRA_GADO", lot.order},
                                                         {"ID_ESPECIE_GADO", sp},
                                                         {"QUANTIDADE", heads}});
            // Optional ids of 0 become null columns here. Lot 104 is the downgraded case, from UE
            // to MI; it still counts as traced, since RASTREADO looks at the original destination
            // alone.
            put("VEXOR_PEC.LOTE_ABATE",
                {{"ID_LOTE_ABATE", lot.id},
                 {"ID_ORDEM_COMPRA_GADO", lot.order},
                 {"DATA", Value(today)},
                 {"SEQUENCIA", lot.sequence},
                 {"NUMERO_LOTE", lot.number},
                 {"ID_DESTINO_ABATE", lot.destination},
                 {"ID_DESTINO_REBAIXADO", lot.downgradedTo ? Value(lot.downgradedTo) : Value()},
                 {"RASTREADO", lot.destination == MI ? 0 : 1},
                 {"ID_ENTIDADE_PECUARISTA", lot.lotProducer ? Value(lot.lotProducer) : Value()},
                 {"ID_PROPRIEDADE_RURAL", lot.lotFarm ? Value(lot.lotFarm) : Value()}});
            // Must not restart with each receiving, as withoutDoc and docAnomalies count over the
            // whole lot.
            int animal = 0; // position within the lot
            // Counts the items of the lot, also across receivings, so the second load of lot 101
            // goes to C02 and not back to C01.
            int penIndex = 0;
            for (const Receiving& r : lot.receivings) {
                ++receivingId;
                put("VEXOR_PEC.RECEBIMENTO_GADO", {{"ID_RECEBIMENTO_GADO", receivingId},
                                                   {"ID_ORDEM_COMPRA_GADO", lot.order},
                                                   {"DATA_RECEBIMENTO", Value(today.addDays(-1))},
                                                   {"EQUIPAMENTO_CODIGO", r.vehicle}});
                // The id is fixed now, but the GTA row waits until the animals have been
                // generated, for it carries their totals by age band.
                ++gtaId;
                // Heads by age band and sex. bandOf returns 1 to 5, so row 0 stays unused; column
                // 0 is male and column 1 female.
                int faixa[6][2] = {};
                // What a document row needs of an animal, kept until the GTA it refers to has been
                // written. A docId of 0 means no document.
                struct Animal {
                    int docId;
                    const char* sex;
                    int months;
                    int breed;
                };
                std::vector<Animal> animals;
                for (const Item& it : r.items) {
                    ++itemId;
                    put("VEXOR_PEC.ITEM_RECEBIMENTO_GADO", {{"ID_ITEM_RECEBIMENTO_GADO", itemId},
                                                            {"ID_RECEBIMENTO_GADO", receivingId},
                                                            {"ID_ESPECIE_GADO", it.species.id},
                                                            {"QUANTIDADE", it.heads}});
                    // The index stops at the last pen, so lot 102 puts both its items in C03. Lot
                    // 103 has one item and two pens, so C05 goes unused.
                    const char* pen = lot.pens[size_t(std::min<int>(penIndex, int(lot.pens.size()) - 1))];
                    ++penIndex;
                    put("VEXOR_PEC.LOTE_ABATE_CURRAL", {{"ID_LOTE_ABATE_CURRAL", ++penId},
                                                        {"ID_LOTE_ABATE", lot.id},
                                                        {"ID_ITEM_RECEBIMENTO_GADO", itemId},
                                                        {"CURRAL", text(pen)},
                                                        {"QUANTIDADE", it.heads}});
                    for (int k = 0; k < it.heads; ++k, ++animal) {
                        // The + 1 makes maxMonths reachable: for a kBoi, next(21) gives 0 to 20
                        // and the ages run from 20 to 40.
                        const int months =
                            it.species.minMonths + next(it.species.maxMonths - it.species.minMonths + 1);
                        // Counted before the document test, so the GTA totals cover animals
                        // without a document as well.
                        faixa[bandOf(months)][it.species.sex[0] == 'M' ? 0 : 1] += 1;
                        const bool noDoc = std::find(lot.withoutDoc.begin(), lot.withoutDoc.end(), animal) !=
                                           lot.withoutDoc.end();
                        // Indexed by the position modulo 8: places 0, 1, 2 and 7 get breed 1, so
                        // it makes up half of each full cycle, and breeds 2 to 5 appear once.
                        const int breedCycle[] = {1, 1, 1, 2, 3, 4, 5, 1};
                        // docId advances for documented animals alone, so document ids stay
                        // consecutive while the animal keeps its position in the lot.
                        animals.push_back(
                            {noDoc ? 0 : ++docId, it.species.sex, months, breedCycle[animal % 8]});
                    }
                }
                // The number is derived from the id and padded to six digits: GTA 5001 gets 5001 *
                // 7 + 100000 = 135007. It is built as a Row so that the band columns can be
                // appended.
                Row gta = {
                    {"ID_GTA", gtaId},
                    {"ID_RECEBIMENTO_GADO", receivingId},
                    {"ID_LOTE_ABATE", lot.id},
                    {"NUMERO_GTA", QStringLiteral("%1").arg(gtaId * 7 + 100000, 6, 10, QLatin1Char('0'))},
                    {"SERIE", text("A")},
                    {"DESCLASSIFICADO", r.gtaDisqualified ? 1 : 0}};
                // Adds ten columns, FAIXA1_M to FAIXA5_F, whose values sum to the heads of this
                // receiving.
                for (int b = 1; b <= 5; ++b) {
                    gta.emplace_back(QStringLiteral("FAIXA%1_M").arg(b), faixa[b][0]);
                    gta.emplace_back(QStringLiteral("FAIXA%1_F").arg(b), faixa[b][1]);
                }
                put("VEXOR_PEC.GTA", gta);
                // Goes with the DESCLASSIFICADO flag above and gives its reason, dated the day of
                // the receiving. The second load of lot 101 is the one case.
                if (r.gtaDisqualified)
                    put("VEXOR_PEC.HISTORICO_ANOMALIA_GTA", {{"ID_HISTORICO_ANOMALIA_GTA", ++historyId},
                                                             {"ID_GTA", gtaId},
                                                             {"MOTIVO_DESCLASSIFICACAO", text("GTA-VENC")},
                                                             {"RESULTADO_CLASSIFICACAO", text("NE")},
                                                             {"DATA_OCORRENCIA", Value(today.addDays(-1))}});
                // Documents of the receiving's animals.
                int first = animal - int(animals.size());
                for (size_t a = 0; a < animals.size(); ++a) {
                    const Animal& an = animals[a];
                    if (!an.docId)
                        continue;
                    // The position within the lot, which the lists of the spec use. The variable
                    // animal already stands past this load, so first is animal less the size of
                    // the load: 30 - 10 = 20 for the second load of lot 101.
                    const int pos = first + int(a);
                    // With docLength 0, as in lot 104, even positions get 16 digits and odd ones
                    // 14.
                    const int len = lot.docLength ? lot.docLength : (pos % 2 ? 14 : 16);
                    // Each document moves on by 37, which keeps the numbers apart. The 68
                    // documents end at 102516, still six digits, and both lengths count on that: 9
                    // + 6 + 1 makes 16 and 7 + 6 + 1 makes 14. The first number is
                    // 0105350001000370.
                    short6 += 37;
                    const QString number = len == 16
                                               ? QStringLiteral("010535000%1%2").arg(short6).arg(pos % 10)
                                               : QStringLiteral("1053500%1%2").arg(short6).arg(pos % 10);
                    const bool anomaly = std::find(lot.docAnomalies.begin(), lot.docAnomalies.end(), pos) !=
                                         lot.docAnomalies.end();
                    // Some documents give the birth date instead of the age.
                    const bool byBirth = pos % 5 == 4;
                    // The birth date is filled in for each document; positions 4, 9, 14 and so on
                    // merely lack the age. The date lies three days further back than the months
                    // given, so whole months counted up to today yield the same age, 34 for the
                    // first animal.
                    put("VEXOR_PEC.DIA", {{"ID_DIA", an.docId},
                                          {"NUMERO_DIA", number},
                                          {"ID_GTA", gtaId},
                                          {"SEXO", text(an.sex)},
                                          {"IDADE_MESES", byBirth ? Value() : Value(an.months)},
                                          {"DATA_NASCIMENTO", Value(today.addMonths(-an.months).addDays(-3))},
                                          {"ID_RACA", an.breed},
                                          {"DESCLASSIFICADO", anomaly ? 1 : 0}});
                    // Goes with the DESCLASSIFICADO flag above and gives its reason. The rules set
                    // VAC to 1 for UE and CHINA and to 0 for MI, so the anomaly of lot 102 is one
                    // its destination does not disqualify for.
                    if (anomaly)
                        put("VEXOR_PEC.HISTORICO_ANOMALIA_DIA",
                            {{"ID_HISTORICO_ANOMALIA_DIA", ++historyId},
                             {"ID_DIA", an.docId},
                             {"MOTIVO_DESCLASSIFICACAO", text("VAC")},
                             {"RESULTADO_CLASSIFICACAO", text("NE")},
                             {"DATA_OCORRENCIA", Value(today.addDays(-5))}});
                    // The pens corrected two animals of the first lot: breed and age band.
                    if (lot.id == demo::kLotIds[0] && (pos == 0 || pos == 1))
                        put("VEXOR_PEC.REGISTRO_CURRAL", {{"ID_REGISTRO_CURRAL", ++penRegId},
                                                          {"ID_LOTE_ABATE", lot.id},
                                                          {"ID_DIA", an.docId},
                                                          {"SEXO", text(an.sex)},
                                                          {"ID_IDADE", pos == 0 ? bandOf(an.months) : 5},
                                                          {"IDADE_MESES", pos == 0 ? an.months : 50},
                                                          {"ID_RACA", pos == 0 ? 2 : an.breed}});
                }
            }
        }
    });
}

} // namespace pcr1::hostdb

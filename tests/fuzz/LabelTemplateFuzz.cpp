// The label layout: the parameter scanner over any query text, and the template filler over any
// template with columns and values taken from the input.
#include "FuzzInput.h"
#include "labels/U_EtiquetaZPLD7.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = pcr1::fuzz::text(data, size);
    try {
        const QStringList names = pcr1::labels::sqlParameterNames(text);
        for (const QString& n : names)
            PCR1_FUZZ_CHECK(!n.isEmpty());
    } catch (const pcr1::Error&) {
    }
    // "template\x1fNAME=value\x1fNAME=value..."
    const QStringList parts = text.split(QChar(0x1f));
    std::vector<pcr1::db::Column> columns;
    pcr1::db::Row row;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf(QLatin1Char('='));
        columns.push_back(pcr1::db::Column{parts[i].left(eq < 0 ? 0 : eq), pcr1::db::FieldType::Text});
        row.push_back(pcr1::Value(eq < 0 ? parts[i] : parts[i].mid(eq + 1)));
    }
    try {
        pcr1::labels::fillTemplate(parts.value(0), columns, row);
    } catch (const pcr1::Error&) {
    }
    pcr1::trimControls(text);
    return 0;
}

// The numeric field: its parser over any text, and the real widget typed into key by key. What
// it holds stays a finite number within the digits the field allows.
#include "FuzzInput.h"
#include "dialogs/TNumEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <cmath>

namespace {
QApplication* g_app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = pcr1::fuzz::text(data, size);
    pcr1::TNumEdit::parseNumber(text);

    pcr1::TNumEdit edit;
    edit.setDecimals(size > 0 ? data[0] % 4 : 2);
    edit.show();
    edit.setFocus();
    for (const QChar ch : text.mid(1, 200)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&edit, &press);
    }
    const double v = edit.Value();
    PCR1_FUZZ_CHECK(std::isfinite(v));
    PCR1_FUZZ_CHECK(std::fabs(v) < 1e15 * std::pow(10.0, 1));
    return 0;
}

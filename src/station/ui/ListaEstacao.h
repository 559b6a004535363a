#pragma once

#include <QComboBox>

#include <functional>

namespace pcr1::station {

// A lookup's drop-down that tells when it closes.
class ListaEstacao : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> aoFechar;
    void hidePopup() override {
        QComboBox::hidePopup();
        if (aoFechar)
            aoFechar();
    }
};

// The screen's lookups, each a ListaEstacao.
inline constexpr const char* kLookups[] = {"dblkRaca", "DBLkGenero", "dblkCarimbo", "DBLkTipificacao",
                                           "DBLkQualidade"};

} // namespace pcr1::station

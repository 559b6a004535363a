#pragma once

#include "platform/db/Types.h"

#include <QAbstractTableModel>
#include <QColor>
#include <vector>

namespace pcr1 {

// The search dialogs' result set, held in memory and shown read-only in their grids. Each grid
// column is bound to a result column by position (or to none); one grid column may be a check
// box column whose "1"/"0" values the operator may change in memory.
class TF_PesquisaGlobal7Model : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The focused row is drawn in white on dark blue.
    static QColor focusedBackground() { return QColor(10, 36, 106); }

    void setResult(std::vector<db::Column> columns, std::vector<db::Row> rows);
    void clear();
    // Grid column i shows result column binding[i] (-1: nothing).
    void setBinding(std::vector<int> binding);
    // The grid column drawn as a check box (-1: none).
    void setCheckColumn(int gridColumn);
    // Result column whose text other than "1" draws a row in red (-1: every row black).
    void setActiveColumn(int resultColumn);
    void setCurrentRow(int row);

    const std::vector<db::Column>& resultColumns() const { return m_columns; }
    const std::vector<db::Row>& resultRows() const { return m_rows; }
    int resultColumnOf(int gridColumn) const;
    int currentRow() const { return m_current; }
    // Writes one value of the in-memory result (the SEL column).
    void setValue(int row, int resultColumn, const Value& value);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<db::Column> m_columns;
    std::vector<db::Row> m_rows;
    std::vector<int> m_binding;
    int m_checkColumn = -1;
    int m_activeColumn = -1;
    int m_current = -1;
};

} // namespace pcr1

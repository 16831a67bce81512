#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace larkspur {

// A list QML shows, over plain row values: one role per named column, read by a function of the
// row. Replacing the rows with equal ones leaves the views alone.
template <class Row> class RowListModel : public QAbstractListModel {
  public:
    using Column = std::pair<QByteArray, std::function<QVariant(const Row&)>>;

    explicit RowListModel(std::vector<Column> columns, QObject* parent = nullptr)
        : QAbstractListModel(parent), columns_(std::move(columns))
    {
    }

    const std::vector<Row>& rows() const { return rows_; }

    void setRows(std::vector<Row> rows)
    {
        if (rows == rows_)
            return;
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int column = role - Qt::UserRole;
        if (!index.isValid() || index.row() >= rowCount() || column < 0 || column >= static_cast<int>(columns_.size()))
            return {};
        return columns_[static_cast<std::size_t>(column)].second(rows_[static_cast<std::size_t>(index.row())]);
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (std::size_t i = 0; i < columns_.size(); ++i)
            names.insert(Qt::UserRole + static_cast<int>(i), columns_[i].first);
        return names;
    }

  private:
    std::vector<Column> columns_;
    std::vector<Row> rows_;
};

} // namespace larkspur

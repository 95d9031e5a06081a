/*
 * Keeps columns in order of addition and rows in a map sorted by id. Adding a column or row pads
 * with empty cells, so a cell's position in its row matches its column's index.
 */
#include "Platform/RakNet/DS_Table.h"

namespace DataStructures
{
unsigned Table::AddColumn(const char* name, ColumnType type)
{
    // A repeated name keeps its first type, whatever type is passed. A null name is never found,
    // so it adds a new column with an empty name.
    unsigned existing = ColumnIndex(name);
    if (existing != unsigned(-1))
        return existing;
    m_Columns.push_back(Column{name ? name : "", type});
    for (auto& row : m_Rows)
        row.second.cells.emplace_back();
    return unsigned(m_Columns.size() - 1);
}

unsigned Table::ColumnIndex(const char* name) const
{
    if (!name)
        return unsigned(-1);
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].name == name)
            return unsigned(i);
    return unsigned(-1);
}

Table::Row* Table::AddRow(unsigned rowId)
{
    if (m_Rows.count(rowId))
        return nullptr;
    Row& row = m_Rows[rowId];
    row.cells.resize(m_Columns.size());
    return &row;
}

bool Table::RemoveRow(unsigned rowId)
{
    return m_Rows.erase(rowId) > 0;
}

Table::Row* Table::GetRowByID(unsigned rowId)
{
    auto it = m_Rows.find(rowId);
    return it == m_Rows.end() ? nullptr : &it->second;
}

Table::Row* Table::GetRowByIndex(unsigned index, unsigned* key)
{
    if (index >= m_Rows.size())
        return nullptr;
    auto it = m_Rows.begin();
    // Map iterators advance one step at a time, so the cost grows with the index.
    std::advance(it, index);
    if (key)
        *key = it->first;
    return &it->second;
}

void Table::Clear()
{
    m_Columns.clear();
    m_Rows.clear();
}
} // namespace DataStructures

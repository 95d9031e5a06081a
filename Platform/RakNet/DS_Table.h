#pragma once
// A table of typed columns and rows keyed by a row id, as the lightweight database sends it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DataStructures
{
class Table
{
public:
    enum ColumnType { NUMERIC = 0, STRING = 1, BINARY = 2 };

    // One value: a number, or bytes (a string's text without its terminator, or binary data).
    struct Cell
    {
        bool isEmpty = true;
        double i = 0;
        std::string c;

        void Set(double value) { Clear(); isEmpty = false; i = value; }
        void Set(const char* text) { Clear(); if (text) { isEmpty = false; c = text; } }
        void Set(const char* data, int length)
        {
            Clear();
            if (data && length >= 0) { isEmpty = false; c.assign(data, size_t(length)); }
        }
        void Clear() { isEmpty = true; i = 0; c.clear(); }
        bool operator==(const Cell& o) const { return isEmpty == o.isEmpty && i == o.i && c == o.c; }
    };

    struct Row
    {
        std::vector<Cell> cells;
    };

    // The new column's index; an existing name gives its column unchanged. Every row gains an empty cell.
    unsigned AddColumn(const char* name, ColumnType type);
    unsigned GetColumnCount() const { return unsigned(m_Columns.size()); }
    ColumnType GetColumnType(unsigned index) const { return m_Columns[index].type; }
    const char* ColumnName(unsigned index) const { return m_Columns[index].name.c_str(); }
    // The index of the named column, or (unsigned)-1.
    unsigned ColumnIndex(const char* name) const;

    // A row of empty cells under the id; null when the id is taken.
    Row* AddRow(unsigned rowId);
    bool RemoveRow(unsigned rowId);
    Row* GetRowByID(unsigned rowId);
    unsigned GetRowCount() const { return unsigned(m_Rows.size()); }
    // Rows in id order; the id into *key when given.
    Row* GetRowByIndex(unsigned index, unsigned* key);
    void Clear();

private:
    struct Column
    {
        std::string name;
        ColumnType type;
    };
    std::vector<Column> m_Columns;
    std::map<unsigned, Row> m_Rows;
};
} // namespace DataStructures

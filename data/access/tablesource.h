// Tables of an older database as plain rows of typed cells. The importer works
// on this interface only: it filters and sorts rows itself and never builds a
// query from names found in a file. One implementation reads Access files
// through libmdb (opened read-only); tests use tables held in memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrv::access {

// The stored type of a cell, as the database declares its column.
enum class CellType { Null, Bool, Byte, Integer, Long, Currency, Single, Double, Date, Text, Binary };

struct Cell {
    CellType type = CellType::Null;
    int64_t integer = 0;   // Bool (-1 true, 0 false), Byte, Integer, Long
    double number = 0;     // Currency, Single, Double, Date (days since 30 December 1899)
    std::string text;      // Text (UTF-8), Binary (raw bytes)

    static Cell null() { return {}; }
    static Cell ofBool(bool b) { return {CellType::Bool, b ? -1 : 0, 0, {}}; }
    static Cell ofInteger(int16_t v) { return {CellType::Integer, v, 0, {}}; }
    static Cell ofLong(int32_t v) { return {CellType::Long, v, 0, {}}; }
    static Cell ofDouble(double v) { return {CellType::Double, 0, v, {}}; }
    static Cell ofDate(double v) { return {CellType::Date, 0, v, {}}; }
    static Cell ofText(std::string s) { return {CellType::Text, 0, 0, std::move(s)}; }

    bool isNull() const { return type == CellType::Null; }
    bool isText() const { return type == CellType::Text; }
    bool isLong() const { return type == CellType::Long; }
    bool isIntegral() const
    {
        return type == CellType::Bool || type == CellType::Byte || type == CellType::Integer || type == CellType::Long;
    }
    // The value as a number (integral, floating or date; 0 for the rest).
    double asDouble() const { return isIntegral() ? double(integer) : number; }
};

struct Field {
    std::string name;
    CellType type = CellType::Null;
};

struct Table {
    std::string name;
    std::vector<Field> fields;                // in the table's own field order
    std::vector<std::vector<Cell>> rows;      // each row has one cell per field
    // Position of a field by name (case-insensitive), -1 when missing.
    int fieldIndex(const std::string& fieldName) const;
};

class TableSource {
public:
    virtual ~TableSource() = default;
    virtual std::vector<std::string> tableNames() = 0;
    // Reads every row of a table with all its fields; false with a reason.
    virtual bool readTable(const std::string& name, Table& table, std::string& error) = 0;
    // Number of fields of a table; 0 when it cannot be read.
    virtual int fieldCount(const std::string& name) = 0;
};

// Tables held in memory.
class MemoryTableSource : public TableSource {
public:
    void addTable(Table table);
    std::vector<std::string> tableNames() override;
    bool readTable(const std::string& name, Table& table, std::string& error) override;
    int fieldCount(const std::string& name) override;

private:
    std::vector<Table> m_tables;
};

// What reading one database may take before it is given up as damaged.
struct AccessBudget {
    std::chrono::milliseconds time{60000};
    size_t memoryBytes = size_t(1) << 30;
};

// Opens an Access database read-only and reads all its tables within the
// budget (in a child process, so that no damaged file can hang or crash the
// program); null with a reason a person can act on when the file is missing,
// a folder, not an Access database, cut inside a page, damaged (its catalog or
// a table it names cannot be read whole) or cannot be read.
std::unique_ptr<TableSource> openAccessDatabase(const std::string& path, std::string& error,
                                                const AccessBudget& budget = {});

}  // namespace qrv::access

// Access databases through libmdb. The file is opened read-only; each table is
// read whole, with every column bound, and the cells are typed by the column
// types the database declares. Floating-point and date cells are taken from
// the row's raw bytes so no precision is lost to text formatting.
#include "data/access/tablesource.h"
#include "platform/file/file.h"

#include <mdbtools.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace qrv::access {
namespace {

CellType cellTypeOf(int colType)
{
    switch (colType) {
    case MDB_BOOL: return CellType::Bool;
    case MDB_BYTE: return CellType::Byte;
    case MDB_INT: return CellType::Integer;
    case MDB_LONGINT: return CellType::Long;
    case MDB_MONEY: return CellType::Currency;
    case MDB_FLOAT: return CellType::Single;
    case MDB_DOUBLE: return CellType::Double;
    case MDB_DATETIME: return CellType::Date;
    case MDB_TEXT:
    case MDB_MEMO: return CellType::Text;
    default: return CellType::Binary;
    }
}

// The first bytes of every Jet database file: a page header, then the
// engine's signature at offset 4.
bool looksLikeAccessFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[20] = {};
    in.read(head, sizeof head);
    return in.gcount() == sizeof head && std::memcmp(head + 4, "Standard Jet DB", 15) == 0;
}

class MdbSource : public TableSource {
public:
    explicit MdbSource(MdbHandle* mdb) : m_mdb(mdb) {}
    ~MdbSource() override { mdb_close(m_mdb); }

    std::vector<std::string> tableNames() override
    {
        std::vector<std::string> names;
        if (!mdb_read_catalog(m_mdb, MDB_TABLE))
            return names;
        for (unsigned i = 0; i < m_mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_mdb->catalog, i));
            // Only the user's tables: not the engine's own, nor the hidden
            // ones it keeps for multi-valued fields.
            if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
                continue;
            names.push_back(entry->object_name);
        }
        return names;
    }

    int fieldCount(const std::string& name) override
    {
        MdbTableDef* table = open(name);
        if (!table)
            return 0;
        const int n = int(table->num_cols);
        mdb_free_tabledef(table);
        return n;
    }

    bool readTable(const std::string& name, Table& out, std::string& error) override
    {
        MdbTableDef* table = open(name);
        if (!table) {
            error = "The table \"" + name + "\" does not exist in the database.";
            return false;
        }
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> guard(table, mdb_free_tabledef);
        if (!mdb_read_columns(table)) {
            error = "The columns of table \"" + name + "\" cannot be read.";
            return false;
        }
        out = Table{};
        out.name = name;
        const unsigned cols = table->num_cols;
        std::vector<std::unique_ptr<char[]>> buffers(cols);
        std::vector<int> lengths(cols, 0);
        for (unsigned c = 0; c < cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            out.fields.push_back({col->name, cellTypeOf(col->col_type)});
            buffers[c].reset(new char[MDB_BIND_SIZE]);
            buffers[c][0] = 0;
            mdb_bind_column(table, int(c) + 1, buffers[c].get(), &lengths[c]);
        }
        mdb_rewind_table(table);
        while (mdb_fetch_row(table)) {
            std::vector<Cell> row(cols);
            for (unsigned c = 0; c < cols; ++c) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
                row[c] = cellOf(col, buffers[c].get(), lengths[c]);
            }
            out.rows.push_back(std::move(row));
        }
        return true;
    }

private:
    MdbTableDef* open(const std::string& name)
    {
        std::string copy = name;
        return mdb_read_table_by_name(m_mdb, copy.data(), MDB_TABLE);
    }

    Cell cellOf(MdbColumn* col, const char* bound, int length)
    {
        const CellType type = cellTypeOf(col->col_type);
        if (type == CellType::Bool) {
            // Booleans live in the null mask: the bound text is "1" or "0".
            return Cell::ofBool(bound[0] == '1');
        }
        if (length <= 0)
            return Cell::null();
        const unsigned char* raw = static_cast<const unsigned char*>(m_mdb->pg_buf) + col->cur_value_start;
        Cell cell;
        cell.type = type;
        switch (type) {
        case CellType::Byte: cell.integer = raw[0]; break;
        case CellType::Integer: cell.integer = int16_t(raw[0] | (raw[1] << 8)); break;
        case CellType::Long: {
            uint32_t v = 0;
            std::memcpy(&v, raw, 4);
            cell.integer = int32_t(v);
            break;
        }
        case CellType::Single: {
            float f = 0;
            std::memcpy(&f, raw, 4);
            cell.number = f;
            break;
        }
        case CellType::Double:
        case CellType::Date: std::memcpy(&cell.number, raw, 8); break;
        case CellType::Currency: {
            int64_t v = 0;
            std::memcpy(&v, raw, 8);
            cell.number = double(v) / 10000.0;
            break;
        }
        case CellType::Text: cell.text.assign(bound, size_t(length)); break;
        default: cell.text.assign(bound, size_t(length)); break;
        }
        return cell;
    }

    MdbHandle* m_mdb;
};

}  // namespace

std::unique_ptr<TableSource> openAccessDatabase(const std::string& path, std::string& error)
{
    if (!qrv::isRegularFile(path)) {
        error = "The database \"" + path + "\" does not exist or is not a file.";
        return nullptr;
    }
    if (!looksLikeAccessFile(path)) {
        error = "\"" + path + "\" is not an Access database.";
        return nullptr;
    }
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);  // read-only
    if (!mdb) {
        error = "The database \"" + path + "\" cannot be opened: " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<MdbSource>(mdb);
}

}  // namespace qrv::access

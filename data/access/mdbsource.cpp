// Access databases through libmdb. The file is opened read-only; each table is
// read whole, with every column bound, and the cells are typed by the column
// types the database declares. Floating-point and date cells are taken from
// the row's raw bytes so no precision is lost to text formatting.
//
// A damaged database can make the library loop or grow without end, or crash.
// So the whole database is read in a child process that hands its tables back
// through a pipe; the child is stopped when it exceeds its time or memory
// budget, and what it handed back is served from memory. A database whose
// catalog or one of whose tables cannot be read whole (a definition that
// cannot be read, fewer or more rows than the definition gives) is refused
// as damaged, with the reason: the library itself passes over pages it cannot
// use, which would silently leave rows out.
#include "data/access/tablesource.h"
#include "platform/file/file.h"
#include "platform/text/textutil.h"

#include <mdbtools.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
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

// Catalogs and tables beyond these counts are no database of the older
// software, whatever the file claims.
constexpr unsigned kMostCatalogEntries = 10000;

// The first bytes of every Jet database file: a page header, the engine's
// signature at offset 4 and its version at offset 0x14, which sets the page
// size (2048 bytes for the first version, 4096 for the later ones). Returns the
// page size, or 0 when the file is no Access database.
size_t accessPageSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[0x15] = {};
    in.read(head, sizeof head);
    if (in.gcount() != sizeof head || std::memcmp(head + 4, "Standard Jet DB", 15) != 0)
        return 0;
    return head[0x14] == 0 ? 2048 : 4096;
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
        for (unsigned i = 0; i < m_mdb->num_catalog && i < kMostCatalogEntries; ++i) {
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
        // Only tables the catalog names are asked for: one that cannot be
        // opened has a definition that cannot be read.
        MdbTableDef* table = open(name);
        if (!table) {
            error = "The definition of the table \"" + name + "\" cannot be read.";
            return false;
        }
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> guard(table, mdb_free_tabledef);
        return readRows(table, name, out, error);
    }

    // The engine's own catalog, read as a table: a damaged page in it would
    // otherwise only show as tables that seem to be missing.
    bool checkCatalog(std::string& error)
    {
        MdbCatalogEntry entry{};
        entry.mdb = m_mdb;
        entry.object_type = MDB_TABLE;
        entry.table_pg = 2;
        std::snprintf(entry.object_name, sizeof entry.object_name, "MSysObjects");
        MdbTableDef* table = mdb_read_table(&entry);
        if (!table) {
            error = "Its table catalog cannot be read.";
            return false;
        }
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> guard(table, mdb_free_tabledef);
        Table rows;
        if (!readRows(table, "MSysObjects", rows, error)) {
            error = "Its table catalog cannot be read. " + error;
            return false;
        }
        return true;
    }

private:
    // Every row of a table with every column bound. The table definition
    // gives the number of rows; another number read means pages of the table
    // are missing or damaged, and the table is not given as read.
    bool readRows(MdbTableDef* table, const std::string& name, Table& out, std::string& error)
    {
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
        if (out.rows.size() != table->num_rows) {
            error = "The table \"" + name + "\" holds " + std::to_string(table->num_rows) +
                    " rows by its definition, but " + std::to_string(out.rows.size()) + " were read.";
            return false;
        }
        return true;
    }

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

// The tables as the child hands them over: a stream of length-prefixed
// records, read back in the same order.
class Writer {
public:
    explicit Writer(int fd) : m_fd(fd) {}
    ~Writer() { flush(); }
    void u8(uint8_t v) { put(&v, 1); }
    void u32(uint32_t v) { put(&v, 4); }
    void i64(int64_t v) { put(&v, 8); }
    void f64(double v) { put(&v, 8); }
    void str(const std::string& s)
    {
        u32(uint32_t(s.size()));
        put(s.data(), s.size());
    }
    void flush()
    {
        size_t done = 0;
        while (done < m_buf.size()) {
            const ssize_t n = ::write(m_fd, m_buf.data() + done, m_buf.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(2);  // the reader is gone
            done += size_t(n);
        }
        m_buf.clear();
    }

private:
    void put(const void* p, size_t n)
    {
        m_buf.append(static_cast<const char*>(p), n);
        if (m_buf.size() >= (1u << 16))
            flush();
    }
    int m_fd;
    std::string m_buf;
};

class Reader {
public:
    explicit Reader(const std::string& data) : m_data(data) {}
    bool u8(uint8_t& v) { return get(&v, 1); }
    bool u32(uint32_t& v) { return get(&v, 4); }
    bool i64(int64_t& v) { return get(&v, 8); }
    bool f64(double& v) { return get(&v, 8); }
    bool str(std::string& s)
    {
        uint32_t n = 0;
        if (!u32(n) || n > m_data.size() - m_pos)
            return false;
        s.assign(m_data, m_pos, n);
        m_pos += n;
        return true;
    }

private:
    bool get(void* p, size_t n)
    {
        if (n > m_data.size() - m_pos)
            return false;
        std::memcpy(p, m_data.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    const std::string& m_data;
    size_t m_pos = 0;
};

enum : uint8_t { kRecordTable = 'T', kRecordDamaged = 'D', kRecordEnd = 'E' };

// In the child: every user table, whole, then the end mark; or, at the first
// sign of damage, the reason instead. A table that the catalog names but that
// cannot be read whole is damage: no part of such a database is handed on.
[[noreturn]] void readAllTables(const std::string& path, int fd)
{
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);  // read-only
    Writer out(fd);
    if (mdb) {
        MdbSource source(mdb);
        std::string error;
        std::vector<Table> tables;
        bool damaged = !source.checkCatalog(error);
        if (!damaged) {
            for (const std::string& name : source.tableNames()) {
                Table table;
                if (!source.readTable(name, table, error)) {
                    damaged = true;
                    break;
                }
                tables.push_back(std::move(table));
            }
        }
        if (damaged) {
            out.u8(kRecordDamaged);
            out.str(error);
            tables.clear();
        }
        for (const Table& table : tables) {
            out.u8(kRecordTable);
            out.str(table.name);
            out.u32(uint32_t(table.fields.size()));
            for (const Field& f : table.fields) {
                out.str(f.name);
                out.u8(uint8_t(f.type));
            }
            out.u32(uint32_t(table.rows.size()));
            for (const auto& row : table.rows) {
                for (const Cell& c : row) {
                    out.u8(uint8_t(c.type));
                    out.i64(c.integer);
                    out.f64(c.number);
                    out.str(c.text);
                }
            }
        }
        out.u8(kRecordEnd);
    }
    out.flush();
    ::_exit(mdb ? 0 : 3);
}

// Tables read by the child, served from memory.
class CopiedTableSource : public MemoryTableSource {
public:
    bool readTable(const std::string& name, Table& table, std::string& error) override
    {
        if (MemoryTableSource::readTable(name, table, error))
            return true;
        error = "The table \"" + name + "\" does not exist in the database.";
        return false;
    }
};

// False when the stream is garbled; `damage` holds the child's reason when it
// found the database damaged.
bool parseTables(const std::string& data, CopiedTableSource& source, std::string& damage)
{
    Reader in(data);
    for (;;) {
        uint8_t kind = 0;
        if (!in.u8(kind))
            return false;
        if (kind == kRecordEnd)
            return true;
        if (kind == kRecordDamaged) {
            if (!in.str(damage))
                return false;
            continue;
        }
        if (kind != kRecordTable)
            return false;
        Table t;
        uint32_t fields = 0, rows = 0;
        if (!in.str(t.name) || !in.u32(fields) || fields > data.size())
            return false;
        t.fields.resize(fields);
        for (Field& f : t.fields) {
            uint8_t type = 0;
            if (!in.str(f.name) || !in.u8(type))
                return false;
            f.type = CellType(type);
        }
        if (!in.u32(rows) || (fields && rows > data.size() / fields))
            return false;
        t.rows.reserve(rows);
        for (uint32_t r = 0; r < rows; ++r) {
            std::vector<Cell> row(fields);
            for (Cell& c : row) {
                uint8_t type = 0;
                if (!in.u8(type) || !in.i64(c.integer) || !in.f64(c.number) || !in.str(c.text))
                    return false;
                c.type = CellType(type);
            }
            t.rows.push_back(std::move(row));
        }
        source.addTable(std::move(t));
    }
}

// Resident memory of a process, in bytes; 0 when it cannot be told.
size_t residentBytes(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return resident * size_t(::sysconf(_SC_PAGESIZE));
}

}  // namespace

std::unique_ptr<TableSource> openAccessDatabase(const std::string& path, std::string& error,
                                                const AccessBudget& budget)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "\"" + path + "\" is a folder, not a database file.";
        return nullptr;
    }
    if (!qrv::isRegularFile(path)) {
        error = "The database \"" + path + "\" does not exist or is not a file.";
        return nullptr;
    }
    const size_t pageSize = accessPageSize(path);
    if (pageSize == 0) {
        error = "\"" + path + "\" is not an Access database.";
        return nullptr;
    }
    if (st.st_size <= 0 || size_t(st.st_size) % pageSize != 0) {
        error = "The database \"" + path + "\" is damaged: it ends inside a page.";
        return nullptr;
    }

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = "The database \"" + path + "\" cannot be read: " + std::strerror(errno);
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = "The database \"" + path + "\" cannot be read: " + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    if (pid == 0) {
        ::close(fds[0]);
        readAllTables(path, fds[1]);
    }
    ::close(fds[1]);

    // Read what the child hands over, watching its time and memory.
    std::string data;
    const auto start = std::chrono::steady_clock::now();
    std::string stopped;
    char buf[1 << 16];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n == 0)
                break;
            if (n > 0)
                data.append(buf, size_t(n));
            else if (errno != EINTR && errno != EAGAIN)
                break;
        }
        if (std::chrono::steady_clock::now() - start > budget.time) {
            stopped = "reading it took too long";
        } else if (residentBytes(pid) > budget.memoryBytes || data.size() > budget.memoryBytes) {
            stopped = "reading it needed too much memory";
        }
        if (!stopped.empty()) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!stopped.empty()) {
        error = "The database \"" + path + "\" is probably damaged: " + stopped + ".";
        return nullptr;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) {
        error = "The database \"" + path + "\" is damaged: it cannot be read.";
        return nullptr;
    }
    if (WEXITSTATUS(status) == 3) {
        error = "The database \"" + path + "\" cannot be opened.";
        return nullptr;
    }
    auto source = std::make_unique<CopiedTableSource>();
    std::string damage;
    if (WEXITSTATUS(status) != 0 || !parseTables(data, *source, damage)) {
        error = "The database \"" + path + "\" is damaged: it cannot be read.";
        return nullptr;
    }
    if (!damage.empty()) {
        error = "The database \"" + path + "\" is damaged. " + damage;
        return nullptr;
    }
    return source;
}

}  // namespace qrv::access

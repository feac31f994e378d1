#include "data/access/tablesource.h"

#include <cctype>

namespace qrv::access {
namespace {
bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

int Table::fieldIndex(const std::string& fieldName) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (sameName(fields[i].name, fieldName))
            return int(i);
    return -1;
}

void MemoryTableSource::addTable(Table table) { m_tables.push_back(std::move(table)); }

std::vector<std::string> MemoryTableSource::tableNames()
{
    std::vector<std::string> names;
    for (const auto& t : m_tables)
        names.push_back(t.name);
    return names;
}

bool MemoryTableSource::readTable(const std::string& name, Table& table, std::string& error)
{
    for (const auto& t : m_tables) {
        if (sameName(t.name, name)) {
            table = t;
            return true;
        }
    }
    error = "The table \"" + name + "\" does not exist.";
    return false;
}

int MemoryTableSource::fieldCount(const std::string& name)
{
    for (const auto& t : m_tables)
        if (sameName(t.name, name))
            return int(t.fields.size());
    return 0;
}

}  // namespace qrv::access

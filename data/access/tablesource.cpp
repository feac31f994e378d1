#include "data/access/tablesource.h"
#include "platform/text/textutil.h"

#include <cctype>

namespace qrv::access {

int Table::fieldIndex(const std::string& fieldName) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (qrv::EqualNoCase(fields[i].name, fieldName))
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
        if (qrv::EqualNoCase(t.name, name)) {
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
        if (qrv::EqualNoCase(t.name, name))
            return int(t.fields.size());
    return 0;
}

}  // namespace qrv::access

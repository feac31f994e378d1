// What every file-manager helper does with a profile: create a reader
// object through the component layer, read the file, and turn the reader's
// answers into texts.
#pragma once

#include "shell/reader/zlm_datafile.h"

#include <filesystem>
#include <string>

namespace qrv::shell {

// The folder whose class files name the reader: the program's own unless a
// program that lives elsewhere (a bench) names the suite's program folder.
void UseReaderFolder(const std::filesystem::path& folder);

// A reader object of the program folder's class registry, by ProgID (or by
// class id when byClassId); null when it cannot be created.
com::ComPtr<IZLM_DataFile> CreateReader(bool byClassId = false, std::string* why = nullptr);

// Creates a reader and reads the file. HRESULT of the creation (S_OK with
// lError set when the reader could be asked).
HRESULT OpenProfile(const std::string& path, com::ComPtr<IZLM_DataFile>& reader, int32_t& lError,
                    bool byClassId = false);

// A text attribute; false unless the reader answered with a string.
bool AttributeText(IZLM_DataFile& reader, ZLM_ProfileAttributeType type, std::string& text);
// A date attribute; false unless the reader answered with VT_R8.
bool AttributeDate(IZLM_DataFile& reader, ZLM_ProfileAttributeType type, double& date);

// "7 Mar 2008 (14:05:09)": day, English month, year, hour without a leading
// zero, minutes and seconds; the date rounded to the nearest second. False
// for a date outside 1 January 100 to 31 December 9999 (midnight).
bool FormatTipDate(double date, std::string& text);
// "2008-03-07 14:05:09" for list columns, which sort as text; same range.
bool FormatColumnDate(double date, std::string& text);

}  // namespace qrv::shell

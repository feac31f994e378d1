/*
 * Composes the plain-text tip of a profile by asking an open reader for one attribute after
 * another and adding a line for each that it gives. BuildInfoTip opens the file and passes its
 * reader to InfoTipOf, which can also be called with a reader that is already open.
 */
#include "shell/infotip/infotip.h"

#include "shell/client/readerclient.h"

namespace qrv::shell {

std::string InfoTipOf(IZLM_DataFile& reader)
{
    std::string tip, serial, batch, text;
    // Both parts are needed: a serial number without a batch gives no line.
    if (AttributeText(reader, ZLM_LOGGER_SERIAL_ID, serial) && AttributeText(reader, ZLM_LOGGER_BATCH_ID, batch))
        tip += "Serial number: " + serial + "-" + batch + "\n";
    com::BStr paint;
    reader.strGetLinkedFileName(ZLM_LINK_PAINT_TYPE, ZLM_FORMAT_LOGICAL, &paint);
    if (!com::bstrText(paint).empty())
        tip += "Paint-Type: " + std::string(com::bstrText(paint)) + "\n";
    double date = 0;
    if (AttributeDate(reader, ZLM_START_RUN_DATE_TIME, date) && FormatTipDate(date, text))
        tip += "Start Run: " + text + "\n";
    if (AttributeDate(reader, ZLM_DOWNLOAD_DATE_TIME, date) && FormatTipDate(date, text))
        tip += "Downloaded: " + text + "\n";
    if (AttributeText(reader, ZLM_OPERATOR_NAME, text))
        tip += "Operator: " + text + "\n";
    // The notes come last because they may span several lines; no line break is added after them.
    if (AttributeText(reader, ZLM_USER_NOTES, text))
        tip += "Notes:\n" + text;
    return tip;
}

bool BuildInfoTip(const std::string& path, std::string& tip)
{
    tip.clear();
    com::ComPtr<IZLM_DataFile> reader;
    int32_t error = -1;
    if (OpenProfile(path, reader, error) != S_OK)
        return false;
    // An unreadable file still counts as success. curaval-fileinfo compares the tip with this
    // exact wording to choose its exit status, so keep both the same.
    tip = error != 0 ? std::string("Invalid file") : InfoTipOf(*reader);
    return true;
}

}  // namespace qrv::shell

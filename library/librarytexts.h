// Ids of the texts the library browsers add to the language tables.
#pragma once

namespace qrv::library {

enum : int {
    IDS_RENAME_FAILED = 59000,      // Could not rename "%1" to "%2": %3
    IDS_DELETE_FAILED = 59001,      // Could not delete "%1": %2
    IDS_MOVE_FAILED = 59002,        // Could not move "%1" to "%2": %3
    IDS_COPY_FAILED = 59003,        // Could not copy "%1" to "%2": %3
    IDS_DELETE_FOR_GOOD = 59004,    // Delete "%1" for good? ...
    IDS_MENU_NEW = 59005,           // &New
    IDS_MENU_NEW_FOLDER = 59006,    // New &Folder
    IDS_MENU_RENAME = 59007,        // &Rename...
    IDS_MENU_DELETE = 59008,        // &Delete...
    IDS_ALREADY_EXISTS = 59009,     // already exists
    IDS_BAR_TOGGLE_TIP = 59010,     // Tool bar or buttons
    IDS_OPEN_FAILED_REASON = 59011, // Could not create "%1": %2
    IDS_MENU_PROPERTIES = 59160,    // P&roperties...
    IDS_PROPERTIES_TITLE = 59161,   // Properties of %1
    IDS_PROPERTIES_NAME = 59162,    // Name:
    IDS_PROPERTIES_TYPE = 59163,    // Type:
    IDS_PROPERTIES_LOCATION = 59164, // Location:
    IDS_PROPERTIES_SIZE = 59165,    // Size:
    IDS_PROPERTIES_CREATED = 59166, // Created:
    IDS_PROPERTIES_MODIFIED = 59167, // Modified:
    IDS_PROPERTIES_ACCESSED = 59168, // Accessed:
    IDS_PROPERTIES_FOLDER = 59169,  // Folder
    IDS_PROPERTIES_SIZE_BYTES = 59170, // %1 (%2 bytes)
};

}  // namespace qrv::library

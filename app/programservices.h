// What the views, the printing, the template scripts and the script editor
// read from the running program: set once by the program's start-up
// (CQRVApp::InitInstance), before the first document is read, and taken back
// when the application object goes.
#pragma once

class CQRVApp;

// Sets the script host, the scripting object's commands and the custom
// fields the views show.
void InstallProgramServices(CQRVApp& app);
void RemoveProgramServices();

// Reads the ten custom fields from the settings again (after the options).
void ReloadCustomFields();

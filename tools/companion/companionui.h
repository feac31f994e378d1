// The on-screen half of a companion program's start-up.
#pragma once

#include "lang/companionstartup.h"

#include <QString>
#include <QStringList>

namespace qrv::companion {

// Shows each start-up failure in a message box with `caption` (none when
// `quiet`, as in tests: they go to standard error then) and installs Qt's
// own translations for the language whose library is in force.
void FinishStartup(const CCompanionStartup& startup, const QString& caption, bool quiet);

// String `id` of the language library in force, `english` where there is
// none; "%s" placeholders filled in order with `args`.
QString Text(int id, const char* english, const QStringList& args = {});

}  // namespace qrv::companion

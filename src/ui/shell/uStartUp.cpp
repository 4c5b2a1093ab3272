/*
 * Checks the data files before the window opens and words a failed start for the user.
 * PrepareDataFiles creates anything only when the root folder is absent, and StartUpFailureMessage
 * adds recovery advice for a damaged database.
 */
#include "ui/shell/uStartUp.h"

#include "storage/uConfig.h"
#include "storage/uErrors.h"
#include "storage/uSQLLiteImp.h"
#include "storage/uSchema.h"

#include <QFileInfo>

namespace {

const QString CreateWithInit = QStringLiteral(": run \"velmora-cli init\" to create it");

} // namespace

void PrepareDataFiles() {
    const cConfig& config = GetConfig();
    // The root's existence alone decides: once it exists, nothing is created here, even if the
    // folders under it are missing.
    if (!QFileInfo::exists(config.RootFolder)) {
        EnsureDataFiles();
        return;
    }
    // A plain file at the data folder's path counts as missing too.
    if (!QFileInfo(config.DataFolder).isDir())
        throw EVelmoraError(QStringLiteral("Missing data folder \"%1\"").arg(config.DataFolder) %
                            CreateWithInit);
    if (!QFileInfo::exists(config.MainDatabasePath()))
        throw EVelmoraError(
            QStringLiteral("Missing database \"%1\"").arg(config.MainDatabasePath()) %
            CreateWithInit);
}

QString StartUpFailureMessage(const EVelmoraError& error) {
    // A failed cast, or any other SQLite failure, leaves the message as it is.
    const auto* database = dynamic_cast<const ESQLiteException*>(&error);
    if (database && database->IsDamagedFile())
        return error.Message() %
               QStringLiteral("\n\nRestore the file from a backup, or move it away and run "
                              "\"velmora-cli init\" to start with an empty one.");
    return error.Message();
}

/*
 * Builds the state shared for the program's lifetime: it takes the channel icon list, then opens
 * the main database and maps its file into memory.
 */
#include "ui/common/dVelmora.h"

#include "engine/uChannelIconList.h"
#include "storage/uConfig.h"

TdmVelmora::TdmVelmora(QObject* parent) : QObject(parent), FChannelIcons(GetChannelIconList()) {
    setObjectName(QStringLiteral("dmVelmora"));
    FDatabase.Open(GetConfig().MainDatabasePath());
    FDatabase.MapFileIntoMemory();
}

/*
 * Defines the category under the name velmora.ui, with Qt's default message filtering.
 */
#include "ui/common/uUiLog.h"

Q_LOGGING_CATEGORY(UiLog, "velmora.ui")

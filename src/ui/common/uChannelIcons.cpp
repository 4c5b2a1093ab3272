/*
 * Draws channel pictures from a shared icon list. Icon converts the list's image on every call and
 * turns a lookup error into a logged warning and an empty pixmap. WhenIconsChange hands the
 * repaint callback to the list.
 */
#include "ui/common/uChannelIcons.h"

#include "engine/uChannelIconList.h"
#include "storage/uErrors.h"
#include "ui/common/uUiLog.h"

TChannelIcons::TChannelIcons(cChannelIconList& icons) : FIcons(icons) {}

QPixmap TChannelIcons::Icon(int64_t channelId) const {
    try {
        return QPixmap::fromImage(FIcons.GetIcon(channelId));
    } catch (const EVelmoraError& error) {
        qCWarning(UiLog) << "channel" << channelId << "icon:" << error.Message();
        return QPixmap();
    }
}

void TChannelIcons::WhenIconsChange(std::function<void()> repaint) {
    FIcons.SetIconsChangedNotice(std::move(repaint));
}

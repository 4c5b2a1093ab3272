/*
 * Sets up the channel frame as a stat list over a channel list model, with actions to select a
 * channel and to mark a channel as read. It installs a row delegate made for channel rows and
 * turns on mouse tracking on the list. The header has a fixed 64-pixel channel column and a
 * stretching title column, and each count column is sized to its contents.
 */
#include "ui/queries/modQueryChannel.h"

#include "ui/queries/uChannelRowDelegate.h"
#include "ui/queries/uStatListModels.h"

#include <QHeaderView>
#include <QTreeView>

// The order of the action looks fixes the index Action and BindAction use: select first, mark as
// read second.
TmodChannel::TmodChannel(TdmVelmora& data, QWidget* parent)
    : TmodStatList(
          data, {"tbChannel", "tntChannels", "edChannelFilter", "lvChannel"},
          QStringLiteral("Channels"), new cChannelListModel(data),
          {{"acSelectChannel", "Select a channel",
            "Select channel and display nodes belonging to this channel", IconSlot::ByChannel},
           {"acMarkChannelAsRead", "Mark channel as read", "Mark all nodes in this channel as read",
            IconSlot::Read}},
          parent),
      FModel(static_cast<cChannelListModel*>(List().model())) {
    setObjectName(QStringLiteral("modChannel"));
    QTreeView& list = List();
    // The delegate is made with the list as its parent.
    cListRowDelegate::Install(list, new cChannelRowDelegate(&list));
    // The list and its delegate receive mouse moves even with no button pressed.
    list.setMouseTracking(true);
    QHeaderView* header = list.header();
    header->setStretchLastSection(false);
    // Fixed mode keeps the user from resizing the channel column.
    header->setSectionResizeMode(cChannelListModel::ChannelColumn, QHeaderView::Fixed);
    header->resizeSection(cChannelListModel::ChannelColumn, 64);
    header->setSectionResizeMode(cChannelListModel::TitleColumn, QHeaderView::Stretch);
    for (int column = cChannelListModel::TotalColumn; column < cChannelListModel::ColumnCount;
         ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

#pragma once

#include "engine/uJob.h"

#include <cstdint>

class cChannelIconList;

// Loads one channel's image on a worker and stores it with the icon cache:
// the image its feed names, decoded by the format its first bytes show, or
// the red fallback badge when there is none to load. A damaged or oversized
// image, or a failed fetch of it, ends the run with nothing stored and the
// refusal recorded: a lookup that misses the ring tries again only a day
// later. Urgent: the user is waiting to see it. Once stored, the window
// repaints.
class cChannelIconLoaderJob : public cBaseJob {
public:
    cChannelIconLoaderJob(int64_t channelId, cChannelIconList& icons);

    void Run() override;
    QString ThreadName() const override { return QStringLiteral("cChannelIconLoaderJob"); }

    const int64_t ChannelId;
    // The fallback badge's size.
    const int Size = 64;

private:
    void RecordRefusal(const QString& reason);

    cChannelIconList& FIcons;
};

// Looks a channel's stored icon up on a worker, for a lookup that missed
// the ring on the GUI thread: its file, or a placeholder drawn and stored
// (cChannelIconList::LookUpStoredIcon). Urgent: the list is drawn with a
// blank picture until it has run; then the window repaints.
class cChannelIconLookupJob : public cBaseJob {
public:
    cChannelIconLookupJob(int64_t channelId, cChannelIconList& icons);

    void Run() override;
    QString ThreadName() const override { return QStringLiteral("cChannelIconLookupJob"); }

    const int64_t ChannelId;

private:
    cChannelIconList& FIcons;
};

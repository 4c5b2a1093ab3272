#pragma once

#include "engine/uJob.h"

#include <cstdint>

#include <QStringList>

class cSQLDatabase;

// The statements that rebuild the channel's ChannelStat row and flag the
// CategoryStat rows of the categories it reaches. A channel that no longer
// exists gets no new row.
QStringList ChannelStatisticsStatements(int64_t channelId);

// Runs ChannelStatisticsStatements in a transaction of its own.
void RecomputeChannelStatistics(cSQLDatabase& database, int64_t channelId);

// A channel whose counters are flagged for rebuilding goes to channelId;
// false when none is.
bool FlaggedChannel(cSQLDatabase& database, int64_t& channelId);
// Whether a category's counters are flagged, or a category has none yet.
bool CategoryCountersWanted(cSQLDatabase& database);

// Rebuilds the counters of one flagged channel per run.
class cChannelStatJob : public cBaseJob {
public:
    void Run() override;
    QString ThreadName() const override { return QStringLiteral("cChannelStatJob"); }
};

// Rebuilds the counters of every flagged category: each non-archived node
// of the category counts once, whether its channel or the node itself is
// linked to the category.
class cCategoryStatJob : public cBaseJob {
public:
    void Run() override;
    QString ThreadName() const override { return QStringLiteral("cCategoryStatJob"); }
};

// What refreshing a channel from its feed comes to. The refresh itself is
// cChannel::UpdateFromFeed (uChannel.h), which uChannelFetch.cpp holds with
// what each fetch leaves behind: the channel's ChannelFetch row (what its
// server said) and the time of its next update.

#pragma once

// What a refresh came to.
enum class UpdateResult {
    // Nothing read or stored beyond the failed state and its reason: no
    // reply, an error status, an empty body, a failed store, or the channel
    // was removed meanwhile. Also a fetch the program's stop cut off, which
    // leaves the channel as it was before the attempt.
    Failed,
    // The feed was read and stored.
    Stored,
    // The server answered 304 Not Modified: nothing to read, the channel is
    // up to date.
    NotModified,
};

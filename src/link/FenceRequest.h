#pragma once

#include <cstddef>
#include <cstdint>

/**
    The request that ends a transfer of several requests, and the reply it owes.

    Its reply must be the very next report, and no reply of the transfer may be able to pass for it: else a
    transfer that fell one reply behind has the fence answered by its own last reply (a record can hold any
    bytes, the identify reply's among them). A settings reply (39 bytes, count byte 0x26) is no chunk's and no
    acknowledgement's, so the settings read is the fence after chunks and acknowledgements; after a settings
    read, a MIDI map chunk's read (its reply a full 64-byte report) is.

    Plain data: the caller writes the request and owes its reply as any data reply.
*/
struct FenceRequest
{
    /** What the transfer's own replies are. */
    enum class After
    {
        chunksOrAcknowledgements,
        settingsRead
    };

    uint8_t request[12] = {};
    size_t length = 0;       // the bytes written
    size_t replyLength = 0;  // its data reply: the fewest bytes (a shorter one than a full report: exactly) ...
    size_t crcEnd = 0;       // ... and the end of its check

    static FenceRequest after (After transfer);
};

/*
 * Picks the closing request and its expected reply by what the transfer just received, so that the
 * fence asks for a different kind of reply.
 */
#include "link/FenceRequest.h"

#include "link/LinkFraming.h"

FenceRequest FenceRequest::after (After transfer)
{
    FenceRequest f;
    if (transfer == After::settingsRead)
    {
        // 0B 04 00: the MIDI map's first chunk
        f.request[0] = 0x0B;
        f.request[1] = 0x04;
        // All 12 bytes go out; those not set here stay zero.
        f.length = sizeof (f.request);
        f.replyLength = (size_t) LinkFraming::fullReportSize;
        f.crcEnd = 34;
    }
    else
    {
        // 01 02: the settings
        f.request[0] = 0x01;
        f.request[1] = 0x02;
        f.length = 2;
        f.replyLength = 39;
        f.crcEnd = 27;
    }
    return f;
}

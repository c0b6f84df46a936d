#pragma once

namespace juce { class Component; }

// Makes sure that no posted message waits for outside input.
//
// On Linux the framework's message queue writes one wake-up byte into its
// socket for each posted message, but only while fewer than 128 are unread.
// After a burst of more posted messages, the loop that hands them on reads
// the bytes up and then takes the rest without them. Where one of those
// messages runs a modal loop, the messages behind it wait in the queue with no
// byte left to wake the nested loop: it sleeps until some unrelated event
// (a moved mouse, a timer) writes another one.
//
// The wake-up has a descriptor of its own in the message loop; written, it
// has the loop hand on everything queued at its next round, bytes or not.
class MessageQueueWake
{
public:
    // Message thread, once the message loop runs (the program's start):
    // finds the queue's socket and registers the wake-up. False where there
    // is no such queue to watch (another platform).
    static bool install();
    static void uninstall();
    static bool isInstalled();

    // Any thread: the message loop hands on what is queued at its next round,
    // a nested one included.
    static void wake();

    // Message thread: runs the component's modal loop, woken first, so that
    // the messages queued behind the one that runs it are handed on in it.
    static int runModalLoop (juce::Component& component);
};

// The connectivity probe against servers on 127.0.0.1: one that answers, one
// that refuses, and one that accepts and then says nothing.
#include <gtest/gtest.h>

#include "app/ConnectivityProbe.h"

#include <atomic>

namespace
{
// Accepts one connection on 127.0.0.1; answers it with a small page, or keeps silent.
class OneShotServer : public juce::Thread
{
public:
    explicit OneShotServer (bool answer) : juce::Thread ("probe server"), answers (answer)
    {
        for (int port = 39200; port < 39300 && ! listening; ++port)
            if (listener.createListener (port, "127.0.0.1"))
                listening = true, boundPort = port;
        startThread();
    }

    ~OneShotServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    juce::URL url() const { return juce::URL ("http://127.0.0.1:" + juce::String (boundPort) + "/"); }

    void run() override
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr)
            return;
        char request[2048];
        client->read (request, sizeof (request), false);
        if (answers)
        {
            const juce::String reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            client->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
        }
        while (! threadShouldExit())
            wait (20);
    }

    bool listening = false;

private:
    juce::StreamingSocket listener;
    int boundPort = 0;
    bool answers;
};
} // namespace

TEST (ConnectivityProbe, AnAnsweringServerIsAConnection)
{
    OneShotServer server (true);
    ASSERT_TRUE (server.listening);
    EXPECT_TRUE (ConnectivityProbe::check (server.url(), 2000));
}

TEST (ConnectivityProbe, RefusedOrSilentServersAreNoConnectionAndDoNotHang)
{
    // a port nobody listens on
    juce::StreamingSocket probeSocket;
    int freePort = 0;
    for (int port = 39300; port < 39400 && freePort == 0; ++port)
        if (probeSocket.createListener (port, "127.0.0.1"))
            freePort = port;
    probeSocket.close();
    ASSERT_NE (freePort, 0);
    EXPECT_FALSE (ConnectivityProbe::check (juce::URL ("http://127.0.0.1:" + juce::String (freePort) + "/"), 1000));

    // accepted, then never a byte: the time-out ends the wait (well before the test's own limit)
    OneShotServer silent (false);
    ASSERT_TRUE (silent.listening);
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (ConnectivityProbe::check (silent.url(), 1000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 15000u);
}

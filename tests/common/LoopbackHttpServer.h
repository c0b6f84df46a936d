#pragma once

// A small HTTP server on 127.0.0.1 for the download tests. It answers one
// request per connection from a table of routes: a status and a body, a body
// cut short of its announced length, a body without a length, or a body held
// half way until the test lets it go, a body sent piece by piece as the test
// steps it, or a silent server that reads the request and never answers. refusedUrl() names a port nobody listens on.
#include <juce_core/juce_core.h>

#include <cerrno>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer : public juce::Thread
{
public:
    struct Route
    {
        int status = 200;
        std::string body;
        // bytes sent of the body (the length announced is the whole body); -1 all
        long long sendBytes = -1;
        bool announceLength = true;
        // send this many bytes, then wait until release() before the rest; -1 never
        long long holdAfter = -1;
        // read the request, then answer nothing until release() (or the server's end)
        bool silent = false;
        // send the body in pieces of this many bytes, each after one step(); -1 at once
        long long stepBytes = -1;
    };

    LoopbackHttpServer() : juce::Thread ("loopback http")
    {
        listening = listener.createListener (0, "127.0.0.1");
        port = listener.getBoundPort();
        startThread();
    }

    ~LoopbackHttpServer() override
    {
        signalThreadShouldExit();
        released.signal();
        {
            const std::lock_guard<std::mutex> g (stepLock);
            stopping = true;
        }
        stepped.notify_all();
        listener.close();
        stopThread (5000);
        for (auto& t : answering)
            t.join();
    }

    void serve (const std::string& path, Route route)
    {
        const std::lock_guard<std::mutex> g (lock);
        routes[path] = std::move (route);
    }

    void release() { released.signal(); }
    // lets a stepped answer send its next piece
    void step()
    {
        {
            const std::lock_guard<std::mutex> g (stepLock);
            ++steps;
        }
        stepped.notify_all();
    }
    // held answers wait again (after a release)
    void hold() { released.reset(); }

    juce::String base() const { return "http://127.0.0.1:" + juce::String (port); }
    int requests() const { return requestCount; }

    // A base address on a port that refuses connections.
    static juce::String refusedBase()
    {
        juce::StreamingSocket s;
        s.createListener (0, "127.0.0.1");
        const int free = s.getBoundPort();
        s.close();
        return "http://127.0.0.1:" + juce::String (free);
    }

    bool listening = false;

    void run() override
    {
        while (! threadShouldExit())
        {
            std::shared_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;
            // each connection on its own thread: a held answer does not stop the next
            answering.emplace_back ([this, client] { answer (*client); });
        }
    }

private:
    void answer (juce::StreamingSocket& client)
    {
        std::string request;
        char buffer[1024];
        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 16384)
        {
            if (client.waitUntilReady (true, 2000) != 1)
                return;
            const int n = client.read (buffer, sizeof (buffer), false);
            if (n <= 0)
                return;
            request.append (buffer, (size_t) n);
        }
        ++requestCount;

        const auto firstSpace = request.find (' ');
        const auto secondSpace = request.find (' ', firstSpace + 1);
        const auto path = request.substr (firstSpace + 1, secondSpace - firstSpace - 1);

        Route route;
        {
            const std::lock_guard<std::mutex> g (lock);
            const auto found = routes.find (path);
            if (found != routes.end())
                route = found->second;
            else
                route = { 404, "<html><body>404: Not Found</body></html>" };
        }

        if (route.silent)
        {
            released.wait (-1);
            return;
        }

        std::string head = "HTTP/1.1 " + std::to_string (route.status) + (route.status < 300 ? " OK" : " Error") + "\r\n";
        if (route.announceLength)
            head += "Content-Length: " + std::to_string (route.body.size()) + "\r\n";
        head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        send (client, head.data(), head.size());

        const size_t total = route.sendBytes < 0 ? route.body.size() : (size_t) route.sendBytes;
        size_t first = total;
        if (route.holdAfter >= 0 && (size_t) route.holdAfter < total)
            first = (size_t) route.holdAfter;
        if (route.stepBytes > 0)
        {
            for (size_t sent = 0; sent < total;)
            {
                {
                    std::unique_lock<std::mutex> g (stepLock);
                    stepped.wait (g, [this] { return steps > 0 || stopping; });
                    if (stopping)
                        return;
                    --steps;
                }
                const auto piece = std::min (total - sent, (size_t) route.stepBytes);
                send (client, route.body.data() + sent, piece);
                sent += piece;
            }
            first = total;
        }
        else
            send (client, route.body.data(), first);
        if (first < total)
        {
            released.wait (-1);
            if (threadShouldExit())
                return;
            send (client, route.body.data() + first, total - first);
        }
        finish (client);
    }

    // no SIGPIPE when the client has gone
    static void send (juce::StreamingSocket& client, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto n = ::send (client.getRawSocketHandle(), data, std::min<size_t> (size, 65536), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && client.waitUntilReady (false, 5000) == 1)
                continue;   // the accepted socket does not block: wait until it takes more
            if (n <= 0)
                return;
            data += n;
            size -= (size_t) n;
        }
    }

    // ends the answer with a FIN and waits for the client to close, so that
    // no reset cuts off what is still on its way
    static void finish (juce::StreamingSocket& client)
    {
        ::shutdown (client.getRawSocketHandle(), SHUT_WR);
        char sink[256];
        while (client.waitUntilReady (true, 2000) == 1 && ::recv (client.getRawSocketHandle(), sink, sizeof (sink), 0) > 0)
        {
        }
    }

    juce::StreamingSocket listener;
    int port = 0;
    std::mutex lock;
    std::map<std::string, Route> routes;
    std::atomic<int> requestCount { 0 };
    juce::WaitableEvent released { true };
    std::mutex stepLock;
    std::condition_variable stepped;
    int steps = 0;
    bool stopping = false;
    std::vector<std::thread> answering;
};

#include "platform/MessageQueueWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
 #include <sys/eventfd.h>
 #include <sys/ioctl.h>
 #include <sys/socket.h>
 #include <sys/un.h>
 #include <unistd.h>
 #include <atomic>
 #include <map>
 #include <vector>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace
{
std::atomic<int> wakeFd { -1 };
int queueFd = -1;

int unreadBytes (int fd)
{
    int n = 0;
    return ::ioctl (fd, FIONREAD, &n) == 0 ? n : -1;
}

// Whether the descriptor is one end of an unnamed local socket pair (the
// display connection's socket has the server's address at its other end).
bool isSocketPairEnd (int fd)
{
    sockaddr_un peer {};
    socklen_t length = sizeof (peer);
    int type = 0;
    socklen_t typeLength = sizeof (type);
    return ::getsockopt (fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM
        && ::getpeername (fd, (sockaddr*) &peer, &length) == 0 && peer.sun_family == AF_UNIX
        && length <= (socklen_t) sizeof (sa_family_t);
}

// The descriptor the framework's message queue wakes the loop through: the
// one whose unread bytes grow by one when a message is posted; where the
// queue holds all the bytes it writes already, the one socket pair the loop watches.
int findQueueDescriptor()
{
    const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::map<int, int> before;
    for (int fd : fds)
        before[fd] = unreadBytes (fd);
    juce::MessageManager::callAsync ([] {});
    std::vector<int> grown, pairs;
    for (const auto& [fd, unread] : before)
    {
        if (unread >= 0 && unreadBytes (fd) == unread + 1)
            grown.push_back (fd);
        if (isSocketPairEnd (fd))
            pairs.push_back (fd);
    }
    if (grown.size() == 1)
        return grown.front();
    return pairs.size() == 1 ? pairs.front() : -1;
}
} // namespace
#endif

bool MessageQueueWake::install()
{
#if JUCE_LINUX || JUCE_BSD
    if (wakeFd >= 0)
        return true;
    const int queue = findQueueDescriptor();
    if (queue < 0)
        return false;
    const int fd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return false;
    queueFd = queue;
    juce::LinuxEventLoop::registerFdCallback (fd, [] (int readable) {
        eventfd_t count = 0;
        ::eventfd_read (readable, &count);
        // the queue's own reader hands on every queued message, byte or none
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (queueFd);
    });
    wakeFd = fd;
    return true;
#else
    return false;
#endif
}

void MessageQueueWake::uninstall()
{
#if JUCE_LINUX || JUCE_BSD
    const int fd = wakeFd.exchange (-1);
    if (fd < 0)
        return;
    juce::LinuxEventLoop::unregisterFdCallback (fd);
    ::close (fd);
    queueFd = -1;
#endif
}

bool MessageQueueWake::isInstalled()
{
#if JUCE_LINUX || JUCE_BSD
    return wakeFd >= 0;
#else
    return false;
#endif
}

void MessageQueueWake::wake()
{
#if JUCE_LINUX || JUCE_BSD
    if (const int fd = wakeFd; fd >= 0)
        ::eventfd_write (fd, 1);
#endif
}

int MessageQueueWake::runModalLoop (juce::Component& component)
{
    wake();
    return component.runModalLoop();
}

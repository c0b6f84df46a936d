#pragma once

// Makes the calling thread obey file permissions even when the tests run as
// root: the capabilities that let root write anywhere (override of the
// permission bits, of the read and search bits, and of the owner checks) are
// taken out of the thread's effective set while the object lives, and put
// back afterwards (they stay permitted). Threads started meanwhile inherit
// the reduced set, so a component built inside the scope runs its pool jobs
// under it too. For other users the object does nothing: permissions apply
// to them anyway.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class ScopedFilePermissions
{
public:
    ScopedFilePermissions()
    {
        if (::geteuid() != 0 || ! get (saved))
            return;
        auto reduced = saved;
        reduced[0].effective &= ~(bit (CAP_DAC_OVERRIDE) | bit (CAP_DAC_READ_SEARCH) | bit (CAP_FOWNER));
        active = set (reduced);
    }

    ~ScopedFilePermissions()
    {
        if (active)
            set (saved);
    }

    // Whether this thread may now be refused a write (false for root when the
    // capabilities could not be dropped).
    static bool permissionsApply()
    {
        if (::geteuid() != 0)
            return true;
        Caps now;
        return get (now) && (now[0].effective & bit (CAP_DAC_OVERRIDE)) == 0;
    }

    ScopedFilePermissions (const ScopedFilePermissions&) = delete;
    ScopedFilePermissions& operator= (const ScopedFilePermissions&) = delete;

private:
    struct Caps
    {
        __user_cap_data_struct data[2] {};
        __user_cap_data_struct& operator[] (int i) { return data[i]; }
    };

    static unsigned bit (int capability) { return 1u << capability; }

    static bool get (Caps& caps)
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        return ::syscall (SYS_capget, &header, caps.data) == 0;
    }

    static bool set (Caps& caps)
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        return ::syscall (SYS_capset, &header, caps.data) == 0;
    }

    Caps saved;
    bool active = false;
};

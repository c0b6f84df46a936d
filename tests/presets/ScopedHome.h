/*
 * Swaps two environment variables on construction, and on destruction puts them back and deletes
 * the scratch folder. The environment belongs to the whole process, so other threads see the
 * change too.
 */
#pragma once

// Points HOME at a fresh folder for the life of the object (and clears
// XDG_CONFIG_HOME), so that the program's folders lie in it.
#include "LibraryFolder.h"

#include "platform/ProgramFolders.h"

#include <cstdlib>
#include <optional>

class ScopedHome
{
public:
    ScopedHome() : folder (makeScratchFolder ("home"))
    {
        saveAndSet ("HOME", folder.string().c_str(), oldHome);
        saveAndSet ("XDG_CONFIG_HOME", nullptr, oldConfig);
    }

    ~ScopedHome()
    {
        restore ("HOME", oldHome);
        restore ("XDG_CONFIG_HOME", oldConfig);
        std::error_code ec;
        // The error_code form reports a failed removal without throwing, which a destructor must
        // not do.
        fs::remove_all (folder, ec);
    }

    fs::path library() const { return ProgramFolders::external().getFullPathName().toStdString(); }

    const fs::path folder;

private:
    // No value means the variable was not set, so restore unsets it instead of leaving it empty.
    std::optional<std::string> oldHome, oldConfig;

    static void saveAndSet (const char* name, const char* value, std::optional<std::string>& old)
    {
        // Copied before the change, since setenv may invalidate the pointer from getenv.
        if (const char* v = std::getenv (name))
            old = v;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    static void restore (const char* name, const std::optional<std::string>& old)
    {
        if (old)
            ::setenv (name, old->c_str(), 1);
        else
            ::unsetenv (name);
    }
};

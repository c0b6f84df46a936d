#pragma once

#include <functional>
#include <map>

/**
    The jobs of the program thread, by op code. The thread runs the job of the
    code its starter set; a code with no job returns at once. Other parts of
    the program register their jobs here.
*/
class ProgramJobs
{
public:
    void add (int op, std::function<void()> job) { jobs[op] = std::move (job); }

    /** Runs the job of op; false when there is none. */
    bool run (int op) const
    {
        const auto it = jobs.find (op);
        if (it == jobs.end() || ! it->second)
            return false;
        it->second();
        return true;
    }

    bool has (int op) const { return jobs.count (op) != 0; }

private:
    std::map<int, std::function<void()>> jobs;
};

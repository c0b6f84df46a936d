#pragma once

class WorkflowHost;

/**
    The connect sequence as the main window runs it at start-up, after the
    updates and on its Connect button: the link reopened, the pedal identified
    (application or bootloader, in the order the last update left), then either
    the bootloader's page or every preset read, the editor's word sent and the
    live read started, and last the minimum firmware checked.

    A bank job running refuses it. From the Connect button it shows its own
    caption and texts; otherwise it logs each step.
*/
class ConnectSequence
{
public:
    explicit ConnectSequence (WorkflowHost& host) : main (host) {}

    void run (bool fromButton);

private:
    WorkflowHost& main;
};

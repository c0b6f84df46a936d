/*
 * Brings the host and the pedal into step in one pass: the USB link is closed and opened again,
 * the pedal is asked to identify itself, and its reply leads either to the bootloader page or to
 * reading the presets. The connected and bootloader flags, the pedal info and the editor's word
 * live in the host, while the link's buffer carries the identify reply from request to parsing.
 * The live read is stopped before the link is touched and started again only after the presets
 * were read, so an attempt that fails on the way leaves it stopped.
 */
#include "app/ConnectSequence.h"

#include "app/BankCommands.h"
#include "app/WorkflowHost.h"
#include "editor/FirmwareVersion.h"
#include "editor/LiveWord_t.h"
#include "link/PedalInfo_t.h"
#include "link/QZ_usbController.h"

void ConnectSequence::run (bool fromButton)
{
    // Checked before anything is touched: a refused call leaves the link, the live read, the
    // caption and both flags as they were.
    if (main.isBankJobRunning())
    {
        main.showAppMessage (BankCommands::busyText);
        return;
    }

    // Does nothing when the sequence was not started from the button, so the branches below can
    // call it without testing fromButton themselves.
    auto setCaption = [this, fromButton] (const char* caption) {
        if (fromButton)
            main.showConnectCaption (caption, false);
    };

    if (fromButton)
        main.showConnectCaption ("Connecting...", true);

    // The live read has to stop before the link is closed under it, and the events are cleared
    // after that, so that it cannot add old ones behind the clearing.
    main.stopLiveRead();
    // the sequence reads the pedal afresh: events of the old session are void
    main.clearLiveEvents();

    auto& usb = main.link();

    main.logTimestamped ("[%02d:%02d:%02d]:  Initializing USB communication ...\n");
    usb.hidExit();
    main.logTimestamped ("[%02d:%02d:%02d]:  USB deinitialization OK.\n");

    // A failed initialization is only logged. The sequence goes on to open(), whose result decides
    // whether there is a link to work with.
    if (usb.hidInit() < 0)
        main.logTimestamped (fromButton ? "[%02d:%02d:%02d] :  USB initialization failed.\n"
                                        : "[%02d:%02d:%02d]:  USB initialization failed.\n");
    else
        main.logTimestamped (fromButton ? "[%02d:%02d:%02d] :  USB Initialization OK.\n"
                                        : "[%02d:%02d:%02d]:  USB Initialization OK.\n");

    main.logTimestamped ("[%02d:%02d:%02d]:  Connecting...\n");

    const int openResult = usb.open();
    // Any result but 0 ends the attempt with both flags cleared. Only -1 is logged as a pedal not
    // found; other results get just the hint to check the port.
    if (openResult != 0)
    {
        main.setConnected (false);
        main.setInBootloader (false);
        setCaption ("Connect");
        if (openResult == -1)
            main.logTimestamped ("[%02d:%02d:%02d]:  Pedal is not found.\n");
        main.logTimestamped ("[%02d:%02d:%02d]:  > Check pedal - USB port connection then click 'Connect'.\n");
        main.redraw();
        return;
    }

    if (! fromButton)
        main.logTimestamped ("[%02d:%02d:%02d]:  Scanning and parsing OK.\n");

    auto askApplication = [&] {
        if (! fromButton)
            main.logTimestamped ("[%02d:%02d:%02d]:  Getting pedal info...\n");
        return usb.getPedalInfo();
    };
    auto askBootloader = [&] {
        if (! fromButton)
            main.logTimestamped ("[%02d:%02d:%02d]:  Getting firmware version...\n");
        return usb.getBootloaderInfo();
    };

    int identified = 0;
    // The second question is asked only when the first returns 0 or less, and its result then
    // replaces the first. With the bootloader first and an answer of 0, for example,
    // askApplication() alone decides whether the pedal counts as identified.
    if (main.identifyApplicationFirst())
    {
        identified = askApplication();
        if (identified <= 0)
            identified = askBootloader();
    }
    else
    {
        identified = askBootloader();
        if (identified <= 0)
            identified = askApplication();
    }

    if (identified <= 0)
    {
        main.setConnected (false);
        main.setInBootloader (false);
        setCaption ("Connect");
        main.showInfo (fromButton
                           ? "Error:  Pedal is not responding.\n\n> Check USB connection, recycle power to the pedal and try again."
                           : "ERROR:  Pedal is not responding.\n\n> Check USB connection, recycle power to the pedal and try again.");
        main.logTimestamped ("[%02d:%02d:%02d]:  Pedal was found, but unresponsive.\n");
        main.logTimestamped ("[%02d:%02d:%02d]:  > Recycle power to your pedal, wait for 3 seconds, then click 'Connect'.\n");
        main.redraw();
        return;
    }

    if (! fromButton)
        main.logTimestamped ("[%02d:%02d:%02d]:  Connection successful.\n");

    // the identify reply is still in the link's buffer: nothing else runs meanwhile
    const auto pedalInfo = PedalInfo_t::fromReply (usb.ioBuffer);
    main.takePedalInfo (pedalInfo);

    // In bootloader mode the pedal counts as not connected, although the link is open and it has
    // answered. The return skips the presets, the live read and the minimum version check, which
    // belong to the application mode.
    if (pedalInfo.isBootloader())
    {
        if (! fromButton)
            main.logTimestamped ("[%02d:%02d:%02d]:  Entered bootloader mode.\n");
        setCaption ("Connect");
        main.setConnected (false);
        main.setInBootloader (true);
        if (fromButton)
            main.stopLiveRead();

        main.showInstalledFirmware();   // the installed version, the update panel in its place
        main.logTimestamped ("[%02d:%02d:%02d]:  Connection OK.\n");
        main.logTimestamped ("[%02d:%02d:%02d]:  [Bootloader] Ready.\n");

        main.showBootloaderPage (fromButton);
        main.redraw();
        return;
    }

    // Connected is set only once the presets are in: a pedal that identified itself but fails here
    // is reported as unresponsive, and no live read is started.
    if (main.readAllPresets())
    {
        main.setConnected (true);
        main.setInBootloader (false);
        main.logTimestamped ("[%02d:%02d:%02d]:  Connection OK. Presets read OK.\n");
        main.logTimestamped ("[%02d:%02d:%02d]:  [Application] Ready.\n");
        usb.setProgress (1.0, "Read completed.", juce::Colour (QZ_usbController::barColour));
        setCaption ("Connect");

        // tell the pedal that the editor is attached: bytes 0..2 of the editor's
        // own word, byte 3 keeps what the last edit left there
        auto& word = main.editorWord();
        // `word` refers to the host's own word, so the change stays there after sending. It goes
        // out while the live read is still stopped.
        LiveWords::connected (word);
        usb.sendLiveWord (word.toUInt32());

        main.startLiveRead();
    }
    else
    {
        main.setConnected (false);
        main.logTimestamped ("[%02d:%02d:%02d]:  Pedal was found, but unresponsive.\n");
        main.logTimestamped ("[%02d:%02d:%02d]:  Recycle power to your pedal, wait for 3 seconds, then click 'Connect'.\n");
        setCaption ("Connect");
    }

    // Reached whether or not the presets could be read. The version check needs only the identify
    // reply, so it also covers a pedal whose presets failed.
    main.showApplicationPage (fromButton);

    const FirmwareVersion installed { pedalInfo.major, pedalInfo.minor, pedalInfo.patch };
    const auto required = FirmwareVersion::minimumSupported();
    if (installed < required)
    {
        const juce::String message = "Update Required: Please update your device firmware to "
                                     + juce::String::formatted ("v%d.%d.%d", required.major, required.minor, required.patch)
                                     + " or higher to continue using this software.";

        // Only 1 leads to the update; any other result quits. The live read, which may have been
        // started just above, is stopped before the reboot is asked for.
        if (main.askMinimumFirmwareUpdate (message) == 1)
        {
            main.stopLiveRead();
            main.rebootIntoBootloader();
        }
        else
        {
            main.quitApplication();
        }
    }

    main.redraw();
}


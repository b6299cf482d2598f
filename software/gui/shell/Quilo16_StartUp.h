// The program's start procedure: the lock of its settings file, the splash, its pause, the main
// window.
#pragma once
#include <QWidget>

#include <memory>
#include <string>

class QLockFile;

class Quilo16MDIForm;

// Moves a top-level window so that it is centred on its screen: Left = (screen width - form width)
// / 2 and Top = (screen height - form height) / 2, in twips, in single precision.
void CenterFormOnScreen(QWidget* form);

// Shows the splash, pauses 150 times 1 ms while processing events (a key or a click closes the
// splash early), shows the main window and closes the splash. Returns the main window, which
// lives until File/Exit.
Quilo16MDIForm* Main();

// One program per settings file: a second program on the same settings file would record its runs
// under the same names as the first. At start-up, before the splash, the program takes the lock
// file "<settings file>.lock" beside the settings file it reads (SettingsFilePath(), else the one
// in the start-up folder; when neither exists SettingsFilePath(), whose folder is made), and holds
// it until the lock is destroyed at the program's end. A lock left by a program that no longer
// runs (killed, crashed) is taken over; a lock never goes stale by its age alone.
class SettingsFileLock
{
public:
    SettingsFileLock();
    ~SettingsFileLock();
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

    // Takes the lock. False when another running program holds it, after the "Error" box
    //   "Quilo16_Desk is already running with the settings file <path> (process <pid>)."
    // and the program is to end. A lock file that cannot be made at all (a folder that takes no
    // file) protects nothing and gives true: the program runs as it would without it.
    bool Take();
    // The settings file the lock is for; empty before Take.
    const std::string& SettingsFile() const { return settingsFile_; }
    bool Held() const;

private:
    std::string settingsFile_;
    std::unique_ptr<QLockFile> lock_;
};

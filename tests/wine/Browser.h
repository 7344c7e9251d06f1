// The archive browser's window as the automation finds and works it: its controls,
// opening an archive through the open dialog, keys as the keyboard sends them, and
// the files the scenarios compare against.
#pragma once
#include "Remote.h"

#include <functional>
#include <string>
#include <vector>

namespace drive {

constexpr char MainCaption[] = "Quillon v1.0";

struct TBrowser {
    HWND Main, List, Memo, Table, Status, Progress, PathBox, DestBox;
    HWND FindBox; // the find box, hidden until Ctrl+F (a child of the main window itself)
};

TBrowser Find(HWND main);
// The browser's window once it shows, with the destination default in its box.
TBrowser WaitBrowser(remote::TProgram& program);
// Presses "Load ZIP archive", fills the open dialog with path and confirms it.
void OpenArchive(remote::TProgram& program, const TBrowser& b, const std::string& path);
// Waits until the status bar shows the summary.
void WaitListed(const TBrowser& b);

// A double-click on a list item (its place from the item height and the top item).
void DoubleClickItem(const TBrowser& b, int item);
// A table row's place on the screen.
RECT RowOnScreen(remote::TProgram& program, HWND table, int row);

// What a key pressed on the keyboard sends to the control with the focus: a message
// in the program's queue, which its message loop sees before the control does.
void PressKey(HWND control, WPARAM key);
// The same with Ctrl (and Shift) held until done() is true (at most 10 s): the
// program's thread shares our keyboard state meanwhile, as it would share the
// keyboard. False when done() never became true.
bool PressChord(HWND control, WPARAM key, bool shift, const std::function<bool()>& done);

std::string ReadFile(const std::string& path);
std::string WithoutCr(std::string text);
// The lines of a text file, without CR and without empty ones.
std::vector<std::string> Lines(const std::string& path);
// The files below folder, as paths relative to it.
void FilesBelow(const std::string& folder, const std::string& relative, std::vector<std::string>& files);
// The bytes of the files below folder.
long long BytesBelow(const std::string& folder);

} // namespace drive

namespace drive {

// drive browse EXE FOLDER (BrowseScenario.cpp): sort by header clicks, Ctrl+F, the
// folder view and BackSpace in unzipview, over FOLDER\sample.zip.
int BrowseScenario(const std::string& exe, const std::string& folder);
// ActionsScenario.cpp, each over FOLDER as run.sh makes it:
// drive extract EXE FOLDER  three rows of sample.zip picked with clicks, Ctrl+E into a
//                           fresh folder; again with one changed: Keep all, Replace all
int ExtractPickedScenario(const std::string& exe, const std::string& folder);
// drive cancel-picked EXE FOLDER  the picked entry of big.zip cancelled in its middle
int CancelPickedScenario(const std::string& exe, const std::string& folder);
// drive test EXE FOLDER  Ctrl+T on sample.zip and on damaged.zip
int TestScenario(const std::string& exe, const std::string& folder);
// drive properties EXE FOLDER  Alt+Return on docs\long.txt, beside long-properties.txt
int PropertiesScenario(const std::string& exe, const std::string& folder);
// drive open EXE FOLDER  a double-click and Return open entries with the application
//                        registered for .txt, which reports to FOLDER\opened.txt
int OpenEntryScenario(const std::string& exe, const std::string& folder);
// drive settings EXE FOLDER  size, destination and the recent archive after a
//                            restart; a damaged settings file
int SettingsScenario(const std::string& exe, const std::string& folder);
// drive argument EXE FOLDER: FOLDER\pictures.zip given as the argument; the preview
// of a picture, of binary data and of text.
int ArgumentScenario(const std::string& exe, const std::string& folder);

} // namespace drive

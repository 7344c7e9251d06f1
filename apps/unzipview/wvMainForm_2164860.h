// TClassMainForm_2164860: the archive browser's main container. It creates the
// main window and the elements inside it, configures them, links them and hosts
// the archive row (TClassChildPanel_180D280) and the destination row
// (TClassChildPanel_180D330). No logic of its own: the browsing commands (menus
// and keys) reach their elements through the command switch.
#pragma once
#include "core/Container.h"
#include "elements/wvCommandSwitch.h"
#include "elements/wvDialogs.h"
#include "elements/wvEdit.h"
#include "elements/wvHub.h"
#include "elements/wvListBox.h"
#include "elements/wvMainForm.h"
#include "elements/wvMemo.h"
#include "elements/wvPasswordDialog.h"
#include "elements/wvPreview.h"
#include "elements/wvStatusBar.h"
#include "elements/wvStringTable.h"
#include "elements/wvStyleXP.h"
#include "wvMultiBase.h"
#include "wvUnZIP.h"

class TClassMainForm_2164860 : public core::TContainer {
public:
    TClassMainForm_2164860();
    ~TClassMainForm_2164860() override;

    TWVMainForm* MainForm;
    TWVPreview* Preview; // the picked entry's bytes as text, a picture or a hex view
    TWVUnZip* UnZIP;
    TWVPasswordDialog* PasswordDialog; // asks for the password of encrypted entries
    TWVListBox* ListBox;
    TWVMemo* Memo;
    TWVMultiElement* ChildPanel_180D280; // host of the archive row
    TWVMultiElement* ChildPanel_180D330; // host of the destination row
    TWVStyleXP* StyleXP;
    TWVStatusBar* StatusBar;
    TWVStringTable* StringTable; // shares the listing's detail lines with the element
    TWVEdit* FindBox;            // hidden until Ctrl+F
    TWVCommandSwitch* Commands;  // menu items and keys to their elements
    TWVBrowse* ExtractAllTo;     // the folder for "Extract all…"
    TWVBrowse* ExtractPickedTo;  // the folder for "Extract selected…"
    TWVMessage* TestReport;      // the result of "Test archive"
    TWVMessage* PropertiesBox;   // "Properties"
    TWVShellOpen* ShellOpen;     // an opened entry, with the system's application
    TWVAsk* AskReplace;          // replace a file that is there already?
    TWVHub* DragFiles;           // the files of rows dragged out, to the list and the table
};

// The main container of the running browser: set as soon as its construction
// starts, cleared when it is freed.
extern TClassMainForm_2164860* ClassMainForm_2164860;

// TClassMainForm_1E14480: the embedded-archive lister's main container. It
// creates the main window and its elements, gives the UnZip element the archive
// that the program carries (resource "STREAM0" of type 100), links them and
// hosts the child container that fills the table (TClassMultiElement_205F210).
// No logic of its own: the browsing commands (menus and keys) reach their
// elements through the command switch.
#pragma once
#include "core/Container.h"
#include "elements/wvCommandSwitch.h"
#include "elements/wvEdit.h"
#include "elements/wvListBox.h"
#include "elements/wvMainForm.h"
#include "elements/wvMemo.h"
#include "elements/wvPasswordDialog.h"
#include "elements/wvStatusBar.h"
#include "elements/wvPreview.h"
#include "elements/wvStringTable.h"
#include "elements/wvStyleXP.h"
#include "wvMultiBase.h"
#include "wvUnZIP.h"

#include <cstdint>

// Where the program keeps its archive among its resources.
constexpr uint16_t EmbeddedArchiveType = 100;
constexpr const char* EmbeddedArchiveName = "STREAM0";

class TClassMainForm_1E14480 : public core::TContainer {
public:
    TClassMainForm_1E14480();
    ~TClassMainForm_1E14480() override;

    TWVMainForm* MainForm;
    TWVPreview* Preview; // the picked entry's bytes as text, a picture or a hex view
    TWVUnZip* UnZIP;
    TWVPasswordDialog* PasswordDialog; // asks for the password of encrypted entries
    TWVListBox* ListBox;
    TWVMemo* Memo;
    TWVStatusBar* StatusBar;
    TWVStringTable* StringTable;
    TWVMultiElement* MultiElement;
    TWVStyleXP* StyleXP;
    TWVEdit* FindBox;           // hidden until Ctrl+F
    TWVCommandSwitch* Commands; // menu items and keys to their elements
};

// The main container of the running lister: set as soon as its construction
// starts, cleared when it is freed.
extern TClassMainForm_1E14480* ClassMainForm_1E14480;

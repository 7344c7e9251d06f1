// The lister's main container: create, configure, link; free in reverse.
#include "wvMainForm_1E14480.h"

#include "keel/Resource.h"
#include "wvMultiElement_205F210.h"

// Builds the lister's window and wires its elements; after that, everything happens along the
// links. The archive element sends the entry names to the list and the detail lines through the
// child container to the table. A click in the list unpacks an entry, whose bytes pass through the
// preview into the memo. Menus and keys from the window, the list and the table meet in one
// command switch. The order in the constructor counts: elements exist before they are linked, and
// the child is built after the links around its host.
TClassMainForm_1E14480* ClassMainForm_1E14480 = nullptr;

TClassMainForm_1E14480::TClassMainForm_1E14480()
{
    ClassMainForm_1E14480 = this;

    MainForm = Add<TWVMainForm>();
    MainForm->Caption = "Quillon v1.0";
    MainForm->Width = 1024;
    MainForm->Height = 383;
    MainForm->MinWidth = 600;
    MainForm->MinHeight = 400;
    MainForm->Margin = 5;
    MainForm->Position = 1;
    MainForm->Color = ui::ColorButtonFace;
    MainForm->Font = {"MS Sans Serif", 8};
    MainForm->Icon = "APPMARK";

    Preview = Add<TWVPreview>();
    Preview->CodePage = 437;

    UnZIP = Add<TWVUnZip>();
    UnZIP->SetStream(keel::ResourceStream(EmbeddedArchiveType, EmbeddedArchiveName));
    UnZIP->Mode = TUnZipMode::Stream;
    UnZIP->ZIPFile = "";
    UnZIP->FileName = "";
    UnZIP->OutDIR = "";

    PasswordDialog = Add<TWVPasswordDialog>(MainForm);
    PasswordDialog->Title = "Password";

    ListBox = Add<TWVListBox>(MainForm);
    ListBox->Left = 0;
    ListBox->Top = 0;
    ListBox->Width = 380;
    ListBox->Height = 344;
    ListBox->Align = ui::TAlign::Left;
    ListBox->ModeSp = 1;
    ListBox->DataType = 1;
    ListBox->Font = {"MS Sans Serif", 8};
    ListBox->Color = ui::ColorWindow;

    Memo = Add<TWVMemo>(MainForm);
    Memo->Left = 380;
    Memo->Top = 0;
    Memo->Width = 628;
    Memo->Height = 344;
    Memo->Align = ui::TAlign::Client;
    Memo->Font = {"MS Sans Serif", 10};
    Memo->ScrollBars = 3;
    Memo->ReadOnly = false;
    Memo->Color = ui::ColorWindow;

    StatusBar = Add<TWVStatusBar>(MainForm);

    StringTable = Add<TWVStringTable>(MainForm);
    StringTable->Left = 385;
    StringTable->Top = 290;
    StringTable->Width = 55;
    StringTable->Height = 80;
    StringTable->Align = ui::TAlign::Bottom;
    StringTable->ModeSp = 1;
    // Each line is a column's title and width. Counted from 0, FileName is column 4, the number
    // NameColumn gets below; moving or inserting a column means changing both.
    StringTable->Columns = "Date/Time=120\r\nFileSize=80\r\nCompSize=80\r\nRatio=40\r\nFileName=500\r\n";
    StringTable->StrDelimiter = '\t';
    StringTable->Font = {"MS Sans Serif", 8};
    StringTable->Color = ui::ColorWindow;

    MultiElement = Add<TWVMultiElement>();
    MultiElement->Mode = 0;
    MultiElement->EventCount = 2;

    StyleXP = Add<TWVStyleXP>();

    // Sorting, finding and folders leave the first view as it was: header clicks,
    // keys, a menu on the list and the table, a find box that shows on Ctrl+F.
    StringTable->NameColumn = 4;
    StringTable->FolderSeparator = '\\'; // the listing's names are Windows paths
    StringTable->MultiSelect = true;
    ListBox->MultiSelect = true;
    // The list and the table share this menu. The second field of an item is the command word,
    // which must match a line of Commands->Commands below to have an effect.
    const std::vector<ui::TMenuItem> menu = {
        {"Open", "open", "Return"},
        {"Folder view", "folders", "Ctrl+D"},
        {"Up one folder", "up", "BackSpace"},
        {"Find…", "find", "Ctrl+F"},
    };
    ListBox->Menu = menu;
    // BackSpace is bound on the list and the table, not among the window's shortcuts, which hold
    // only the two Ctrl keys.
    ListBox->Shortcuts = {{"BackSpace", "up"}};
    ListBox->AccessibleName = "Entries";
    StringTable->Menu = menu;
    StringTable->Shortcuts = {{"BackSpace", "up"}};
    StringTable->AccessibleName = "Entry details";
    Memo->AccessibleName = "Preview";
    MainForm->Shortcuts = {{"Ctrl+F", "find"}, {"Ctrl+D", "folders"}};

    Commands = Add<TWVCommandSwitch>();
    Commands->Commands = "find\r\nfolders\r\nup\r\nopen\r\n";

    // The preview has three outputs, for text, hex and pictures, and all of them end in the same
    // memo.
    Link(Preview->onText, Memo, &TWVMemo::doText, 3);
    Link(Preview->onHexText, Memo, &TWVMemo::doFixedPitchText, 3);
    Link(Preview->onImage, Memo, &TWVMemo::doImage, 3);
    Link(UnZIP->onStream, Preview, &TWVPreview::doPreview, 0);
    Link(UnZIP->onEntrySize, Preview, &TWVPreview::doTotalSize, 0);
    Link(UnZIP->onLoadZIP, ListBox, &TWVListBox::doText, 3);
    Link(UnZIP->onError, Memo, &TWVMemo::doText, 3);
    // These two links form a round trip: the archive element asks, the dialog opens, and the
    // password entered goes back to doPassword.
    Link(UnZIP->onPassword, PasswordDialog, &TWVPasswordDialog::doExecute);
    Link(PasswordDialog->onPassword, UnZIP, &TWVUnZip::doPassword);
    // The detail lines enter the child here and come back as onEvent1 (a row to add) and onEvent2
    // (clear the table), linked below.
    Link(UnZIP->onAllInfo, MultiElement, &TWVMultiElement::doWork1, 0);
    Link(UnZIP->onStatusInfo, StatusBar, &TWVStatusBar::doText2, 0);
    Link(ListBox->onClick, UnZIP, &TWVUnZip::doUnZipFile, 0);
    Link(MultiElement->onEvent1, StringTable, &TWVStringTable::doAdd, 0);
    Link(MultiElement->onEvent2, StringTable, &TWVStringTable::doClear, 1);

    // The list has two sources of names: the archive element's onLoadZIP above and the table's
    // onNames here.
    Link(StringTable->onNames, ListBox, &TWVListBox::doText);
    Link(StringTable->onViewStatus, StatusBar, &TWVStatusBar::doNote);
    // Selection travels both ways, so a row has to mean the same entry in the list and in the
    // table.
    Link(StringTable->onSelectRows, ListBox, &TWVListBox::doSelectRows);
    Link(ListBox->onSelectRows, StringTable, &TWVStringTable::doSelectRows);
    Link(ListBox->onActivate, StringTable, &TWVStringTable::doOpenRow);
    Link(MainForm->onCommand, Commands, &TWVCommandSwitch::doCommand);
    Link(ListBox->onCommand, Commands, &TWVCommandSwitch::doCommand);
    Link(StringTable->onCommand, Commands, &TWVCommandSwitch::doCommand);
    Link(Commands->onEvent2, StringTable, &TWVStringTable::doFolders);
    Link(Commands->onEvent3, StringTable, &TWVStringTable::doUp);
    Link(Commands->onEvent4, StringTable, &TWVStringTable::doOpen);

    // With Mode 0 this call builds the child at once. It stands after the links, so the host's
    // events already lead to the table when the child is made.
    MultiElement->SetFactory(MakeMultiChild<TClassMultiElement_205F210>, this, MainForm);

    // The find box comes after the rows (a child panel's), so that it shows below them.
    FindBox = Add<TWVEdit>(MainForm);
    FindBox->Align = ui::TAlign::Top;
    FindBox->Height = 24;
    FindBox->Visible = false;
    FindBox->FindBox = true;
    FindBox->AccessibleName = "Find entries";
    FindBox->Font = {"MS Sans Serif", 8};
    FindBox->Color = ui::ColorWindow;
    Link(FindBox->onChange, StringTable, &TWVStringTable::doFind);
    Link(FindBox->onEscape, ListBox, &TWVWindow::doFocus);
    // Linked here and not beside the other Commands links because FindBox does not exist until
    // now.
    Link(Commands->onEvent1, FindBox, &TWVEdit::doShowFind);
}

TClassMainForm_1E14480::~TClassMainForm_1E14480()
{
    FreeElements(); // the find box first, MainForm last
    // Clears the pointer only if it still names this object; a container built later would have
    // put itself there. Until this point the elements being freed can still find their container
    // through it.
    if (ClassMainForm_1E14480 == this)
        ClassMainForm_1E14480 = nullptr;
}

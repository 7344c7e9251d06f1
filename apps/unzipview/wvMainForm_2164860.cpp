// The browser's main container: create, configure, link; free in reverse.
#include "wvMainForm_2164860.h"

#include "wvChildPanel_180D280.h"
#include "wvChildPanel_180D330.h"

// Builds the browser's window and joins its elements by events, so that control runs through links
// and not through calls between them. An archive path from the archive row goes to UnZIP, which
// sends the names to the list, the detail lines to the table and a summary to the status bar. A
// click in the list makes UnZIP send the entry's bytes through Preview to Memo. Menu items and
// keys all pass through Commands. Elements are created and configured first, then linked, and the
// two child rows get their factories only after their hosts are linked.
TClassMainForm_2164860* ClassMainForm_2164860 = nullptr;

TClassMainForm_2164860::TClassMainForm_2164860()
{
    // The pointer is set before the first element exists, so code that runs during construction
    // may find the container but must not count on a member that is created further down.
    ClassMainForm_2164860 = this;

    MainForm = Add<TWVMainForm>();
    MainForm->Caption = "Quillon v1.0";
    MainForm->Left = 0;
    MainForm->Top = 0;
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
    UnZIP->Mode = TUnZipMode::Folder;
    UnZIP->ZIPFile = "";
    UnZIP->FileName = "";
    UnZIP->OutDIR = "";

    PasswordDialog = Add<TWVPasswordDialog>(MainForm);
    PasswordDialog->Title = "Password";

    ListBox = Add<TWVListBox>(MainForm);
    ListBox->Left = 0;
    ListBox->Top = 60;
    ListBox->Width = 380;
    ListBox->Height = 175;
    ListBox->Align = ui::TAlign::Left;
    ListBox->ModeSp = 1;
    ListBox->DataType = 1;
    ListBox->Font = {"MS Sans Serif", 8};
    ListBox->Color = ui::ColorWindow;

    Memo = Add<TWVMemo>(MainForm);
    Memo->Left = 380;
    Memo->Top = 60;
    Memo->Width = 628;
    Memo->Height = 175;
    Memo->Align = ui::TAlign::Client;
    Memo->Font = {"MS Sans Serif", 10};
    Memo->ScrollBars = 3;
    Memo->ReadOnly = true;
    Memo->Color = ui::ColorWindow;

    ChildPanel_180D280 = Add<TWVMultiElement>();
    ChildPanel_180D280->Mode = 0;
    // One event for each of the row's outputs linked below: archive chosen, extract all and
    // cancel. The destination row has no events and is used only through Var1 and doWork1.
    ChildPanel_180D280->EventCount = 3;

    ChildPanel_180D330 = Add<TWVMultiElement>();
    ChildPanel_180D330->Mode = 0;
    ChildPanel_180D330->EventCount = 0;

    StyleXP = Add<TWVStyleXP>();

    StatusBar = Add<TWVStatusBar>(MainForm);
    StatusBar->SizeGrip = true;

    StringTable = Add<TWVStringTable>(MainForm);
    StringTable->Left = 385;
    StringTable->Top = 290;
    StringTable->Width = 55;
    StringTable->Height = 80;
    StringTable->Align = ui::TAlign::Bottom;
    StringTable->ModeSp = 1;
    StringTable->Columns = "Date/Time=120\r\nFileSize=80\r\nCompSize=80\r\nRatio=40\r\nFileName=500\r\n";
    StringTable->StrDelimiter = '\t';
    StringTable->Font = {"MS Sans Serif", 8};
    StringTable->Color = ui::ColorWindow;
    StringTable->RowEditing = true;
    // Columns count from 0, so with Date/Time as 0 and Ratio as 3, FileName is 4. Moving a column
    // in the list above means changing this number too.
    StringTable->NameColumn = 4;
    StringTable->FolderSeparator = '\\'; // the listing's names are Windows paths
    StringTable->MultiSelect = true;

    // Everything below leaves the first view as it was: a menu on the list and the
    // table, keys, and a find box that shows only on Ctrl+F.
    const std::vector<ui::TMenuItem> menu = {
        {"Open", "open", "Return"},
        {"Extract selected…", "extract-selected", "Ctrl+E"},
        {"Extract all…", "extract-all", "Ctrl+Shift+E"},
        {"Folder view", "folders", "Ctrl+D"},
        {"Up one folder", "up", "BackSpace"},
        {"Find…", "find", "Ctrl+F"},
        {"Test archive", "test", "Ctrl+T"},
        {"Properties", "properties", "Alt+Return"},
    };
    ListBox->MultiSelect = true;
    ListBox->Menu = menu;
    // BackSpace is a key of the list and the table and is left out of the window's own shortcuts,
    // because the edit boxes need it for deleting text.
    ListBox->Shortcuts = {{"BackSpace", "up"}};
    ListBox->AccessibleName = "Entries";
    StringTable->Menu = menu;
    StringTable->Shortcuts = {{"BackSpace", "up"}};
    StringTable->AccessibleName = "Entry details";
    Memo->AccessibleName = "Preview";
    // The second text of each pair is a command name and has to match a line of Commands exactly,
    // as do the names in the menu. "open-archive" is reached only by its key, since the menu has
    // no item for it.
    MainForm->Shortcuts = {
        {"Ctrl+O", "open-archive"},      {"Ctrl+F", "find"},
        {"Ctrl+D", "folders"},           {"Ctrl+E", "extract-selected"},
        {"Ctrl+Shift+E", "extract-all"}, {"Ctrl+T", "test"},
        {"Alt+Return", "properties"},
    };

    Commands = Add<TWVCommandSwitch>();
    Commands->Commands = "find\r\nfolders\r\nup\r\nopen\r\nextract-all\r\nopen-archive\r\n"
                         "extract-selected\r\ntest\r\nproperties\r\n";

    ExtractAllTo = Add<TWVBrowse>(MainForm);
    ExtractAllTo->Title = "Extract all to folder";
    ExtractPickedTo = Add<TWVBrowse>(MainForm);
    ExtractPickedTo->Title = "Extract selected to folder";
    TestReport = Add<TWVMessage>(MainForm);
    TestReport->Caption = "Test archive";
    PropertiesBox = Add<TWVMessage>(MainForm);
    PropertiesBox->Caption = "Properties";
    ShellOpen = Add<TWVShellOpen>(MainForm);
    AskReplace = Add<TWVAsk>(MainForm);
    AskReplace->Caption = "Replace file?";
    AskReplace->Answers = "Replace\r\nKeep\r\nReplace all\r\nKeep all\r\n";

    Link(Preview->onText, Memo, &TWVMemo::doText);
    Link(Preview->onHexText, Memo, &TWVMemo::doFixedPitchText);
    Link(Preview->onImage, Memo, &TWVMemo::doImage);
    Link(UnZIP->onStream, Preview, &TWVPreview::doPreview);
    Link(UnZIP->onEntrySize, Preview, &TWVPreview::doTotalSize);
    // The extraction folder is the text of the destination box, whether it came from the timer's
    // default, the row's own dialog or one of the two extract dialogs below.
    LinkData(UnZIP->OutDIR, ChildPanel_180D330, &TWVMultiElement::Var1, 0);
    Link(UnZIP->onError, Memo, &TWVMemo::doText);
    // The password goes round: UnZIP asks, the dialog answers through onPassword, and doPassword
    // hands the answer back. The replace question further down makes the same round with onAsk and
    // doAnswer.
    Link(UnZIP->onPassword, PasswordDialog, &TWVPasswordDialog::doExecute);
    Link(PasswordDialog->onPassword, UnZIP, &TWVUnZip::doPassword);
    // The last argument is one less than the number in the method's name, from doWork1 with 0 to
    // doWork6 with 5; keep the two in step when adding a link. The links name the host element, so
    // they can be made before the row itself exists.
    Link(UnZIP->onByteProgress, ChildPanel_180D280, &TWVMultiElement::doWork1, 0);
    Link(UnZIP->onByteProgresMax, ChildPanel_180D280, &TWVMultiElement::doWork2, 1);
    Link(UnZIP->onStateMarquee, ChildPanel_180D280, &TWVMultiElement::doWork3, 2);
    Link(UnZIP->onExtracting, ChildPanel_180D280, &TWVMultiElement::doWork4, 3);
    Link(UnZIP->onLoadZIP, ListBox, &TWVListBox::doText);
    Link(UnZIP->onAllInfo, StringTable, &TWVStringTable::doText);
    Link(UnZIP->onStatusInfo, StatusBar, &TWVStatusBar::doText);
    Link(ListBox->onClick, UnZIP, &TWVUnZip::doUnZipFile);
    Link(ChildPanel_180D280->onEvent1, UnZIP, &TWVUnZip::doLoadZip);
    Link(ChildPanel_180D280->onEvent2, UnZIP, &TWVUnZip::doUnZipAll);
    Link(ChildPanel_180D280->onEvent3, UnZIP, &TWVUnZip::doCancel);
    Link(MainForm->onEscape, UnZIP, &TWVUnZip::doCancel);
    Link(MainForm->onDropFile, ChildPanel_180D280, &TWVMultiElement::doWork5, 4);

    Link(StringTable->onNames, ListBox, &TWVListBox::doText);
    Link(StringTable->onViewStatus, StatusBar, &TWVStatusBar::doNote);
    // Picks are linked in both directions to keep the list and the table alike. A doSelectRows
    // that raised onSelectRows in turn would send them round in a circle.
    Link(StringTable->onSelectRows, ListBox, &TWVListBox::doSelectRows);
    Link(ListBox->onSelectRows, StringTable, &TWVStringTable::doSelectRows);
    Link(ListBox->onActivate, StringTable, &TWVStringTable::doOpenRow);
    Link(MainForm->onCommand, Commands, &TWVCommandSwitch::doCommand);
    Link(ListBox->onCommand, Commands, &TWVCommandSwitch::doCommand);
    Link(StringTable->onCommand, Commands, &TWVCommandSwitch::doCommand);
    Link(Commands->onEvent2, StringTable, &TWVStringTable::doFolders);
    Link(Commands->onEvent3, StringTable, &TWVStringTable::doUp);
    Link(Commands->onEvent4, StringTable, &TWVStringTable::doOpen);
    Link(Commands->onEvent5, ExtractAllTo, &TWVBrowse::doBrowse);
    Link(Commands->onEvent6, ChildPanel_180D280, &TWVMultiElement::doWork6, 5);
    LinkData(ExtractAllTo->StartDir, ChildPanel_180D330, &TWVMultiElement::Var1, 0);
    // The chosen folder is written into the destination box, which also supplies StartDir and
    // UnZIP->OutDIR, so the dialog, the box and the extraction share one value. onConfirm then
    // starts the extraction.
    Link(ExtractAllTo->onBrowse, ChildPanel_180D330, &TWVMultiElement::doWork1, 0);
    Link(ExtractAllTo->onConfirm, UnZIP, &TWVUnZip::doUnZipAll);
    // doPicked serves three commands, told apart by the last argument: 0 comes back as onPicked1
    // for extracting, 1 as onPicked2 for the properties and 2 as onPicked3 for dragging.
    Link(Commands->onEvent7, StringTable, &TWVStringTable::doPicked, 0);
    Link(StringTable->onPicked1, ExtractPickedTo, &TWVBrowse::doBrowse);
    LinkData(ExtractPickedTo->StartDir, ChildPanel_180D330, &TWVMultiElement::Var1, 0);
    Link(ExtractPickedTo->onBrowse, ChildPanel_180D330, &TWVMultiElement::doWork1, 0);
    Link(ExtractPickedTo->onConfirm, UnZIP, &TWVUnZip::doUnZipSelected);
    Link(Commands->onEvent8, UnZIP, &TWVUnZip::doTest);
    Link(UnZIP->onTestResult, TestReport, &TWVMessage::doShow);
    Link(Commands->onEvent9, StringTable, &TWVStringTable::doPicked, 1);
    Link(StringTable->onPicked2, UnZIP, &TWVUnZip::doProperties);
    Link(UnZIP->onProperties, PropertiesBox, &TWVMessage::doShow);
    Link(StringTable->onActivate, UnZIP, &TWVUnZip::doOpenEntry);
    Link(UnZIP->onOpenFile, ShellOpen, &TWVShellOpen::doOpen);
    Link(UnZIP->onAsk, AskReplace, &TWVAsk::doAsk);
    Link(AskReplace->onAnswer, UnZIP, &TWVUnZip::doAnswer);
    // Picked rows dragged out of the list or the table become files at the drop:
    // the list's picks are the table's, so both ask with the table's names, and
    // the answer goes to both (the one that drags takes it).
    ListBox->DragOut = true;
    StringTable->DragOut = true;
    Link(StringTable->onDragOut, UnZIP, &TWVUnZip::doDragEntries);
    Link(ListBox->onDragOut, StringTable, &TWVStringTable::doPicked, 2);
    Link(StringTable->onPicked3, UnZIP, &TWVUnZip::doDragEntries);
    // onDragFiles has two receivers, so it goes through a hub with one output for each; OutCount
    // has to grow with any further receiver.
    DragFiles = Add<TWVHub>();
    DragFiles->OutCount = 2;
    Link(UnZIP->onDragFiles, DragFiles, &TWVHub::doEvent1);
    Link(DragFiles->onEvent1, StringTable, &TWVStringTable::doDragFiles);
    Link(DragFiles->onEvent2, ListBox, &TWVListBox::doDragFiles);

    ChildPanel_180D280->SetFactory(MakeMultiChild<TClassChildPanel_180D280>, this, MainForm);
    ChildPanel_180D330->SetFactory(MakeMultiChild<TClassChildPanel_180D330>, this, MainForm);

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
    // Escape in the find box moves the focus to the list, while the window's own onEscape is
    // linked to doCancel.
    Link(FindBox->onEscape, ListBox, &TWVWindow::doFocus);
    Link(Commands->onEvent1, FindBox, &TWVEdit::doShowFind);
}

TClassMainForm_2164860::~TClassMainForm_2164860()
{
    FreeElements(); // the find box first, MainForm last
    // A container created later has already put itself here, and freeing the older one must not
    // clear that pointer.
    if (ClassMainForm_2164860 == this)
        ClassMainForm_2164860 = nullptr;
}

// The browser's main container: create, configure, link; free in reverse.
#include "wvMainForm_2164860.h"

#include "wvChildPanel_180D280.h"
#include "wvChildPanel_180D330.h"

TClassMainForm_2164860* ClassMainForm_2164860 = nullptr;

TClassMainForm_2164860::TClassMainForm_2164860()
{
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

    StreamConvertor = Add<TWVStreamConvertor>();
    StreamConvertor->Mode = 6;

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

    Link(StreamConvertor->onResult, Memo, &TWVMemo::doText);
    Link(UnZIP->onStream, StreamConvertor, &TWVStreamConvertor::doConvert);
    LinkData(UnZIP->OutDIR, ChildPanel_180D330, &TWVMultiElement::Var1, 0);
    Link(UnZIP->onError, Memo, &TWVMemo::doText);
    Link(UnZIP->onPassword, PasswordDialog, &TWVPasswordDialog::doExecute);
    Link(PasswordDialog->onPassword, UnZIP, &TWVUnZip::doPassword);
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

    ChildPanel_180D280->SetFactory(MakeMultiChild<TClassChildPanel_180D280>, this, MainForm);
    ChildPanel_180D330->SetFactory(MakeMultiChild<TClassChildPanel_180D330>, this, MainForm);
}

TClassMainForm_2164860::~TClassMainForm_2164860()
{
    FreeElements(); // StringTable first, MainForm last
    if (ClassMainForm_2164860 == this)
        ClassMainForm_2164860 = nullptr;
}

// The lister's main container: create, configure, link; free in reverse.
#include "wvMainForm_1E14480.h"

#include "keel/Resource.h"
#include "wvMultiElement_205F210.h"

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

    StreamConvertor = Add<TWVStreamConvertor>();
    StreamConvertor->Mode = 6;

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
    StringTable->Columns = "Date/Time=120\r\nFileSize=80\r\nCompSize=80\r\nRatio=40\r\nFileName=500\r\n";
    StringTable->StrDelimiter = '\t';
    StringTable->Font = {"MS Sans Serif", 8};
    StringTable->Color = ui::ColorWindow;

    MultiElement = Add<TWVMultiElement>();
    MultiElement->Mode = 0;
    MultiElement->EventCount = 2;

    StyleXP = Add<TWVStyleXP>();

    Link(StreamConvertor->onResult, Memo, &TWVMemo::doText, 3);
    Link(UnZIP->onStream, StreamConvertor, &TWVStreamConvertor::doConvert, 0);
    Link(UnZIP->onLoadZIP, ListBox, &TWVListBox::doText, 3);
    Link(UnZIP->onError, Memo, &TWVMemo::doText, 3);
    Link(UnZIP->onPassword, PasswordDialog, &TWVPasswordDialog::doExecute);
    Link(PasswordDialog->onPassword, UnZIP, &TWVUnZip::doPassword);
    Link(UnZIP->onAllInfo, MultiElement, &TWVMultiElement::doWork1, 0);
    Link(UnZIP->onStatusInfo, StatusBar, &TWVStatusBar::doText2, 0);
    Link(ListBox->onClick, UnZIP, &TWVUnZip::doUnZipFile, 0);
    Link(MultiElement->onEvent1, StringTable, &TWVStringTable::doAdd, 0);
    Link(MultiElement->onEvent2, StringTable, &TWVStringTable::doClear, 1);

    MultiElement->SetFactory(MakeMultiChild<TClassMultiElement_205F210>, this, MainForm);
}

TClassMainForm_1E14480::~TClassMainForm_1E14480()
{
    FreeElements(); // StyleXP first, MainForm last
    if (ClassMainForm_1E14480 == this)
        ClassMainForm_1E14480 = nullptr;
}

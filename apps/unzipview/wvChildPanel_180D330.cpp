// The destination row: create, configure, link; free in reverse.
#include "wvChildPanel_180D330.h"

// Builds the destination row and wires it so that three senders write into the same Edit: the
// timer through FormatStr, the folder dialog, and the host through doWork1. The host reads the
// text back through EditMulti, whose Var1 is linked to Edit->Text. Button and Edit are created
// inside Panel1, so the panel has to come first, and the links come last because they take the
// addresses of elements that must exist by then.
TClassChildPanel_180D330::TClassChildPanel_180D330(TWVMultiElement* host, core::TContainer* parent,
                                                   TWVWindow* parentWindow)
    : TClassMultiBase(host, parent, parentWindow)
{
    Panel1 = Add<TWVPanel>(parentWindow);
    Panel1->Left = 35;
    Panel1->Top = 105;
    Panel1->Width = 704;
    Panel1->Height = 30;
    Panel1->Align = ui::TAlign::Top;
    Panel1->Margin = 5;
    Panel1->Color = 12632256;
    Panel1->BevelInner = 1;
    Panel1->Caption = "";
    Panel1->Font = {"MS Sans Serif", 8};

    EditMulti = Add<TWVEditMulti>();
    EditMulti->EventCount = 0;
    EditMulti->WorkCount = 1;
    EditMulti->VarCount = 1;

    Button = Add<TWVButton>(Panel1);
    Button->Caption = "UnZIp path folder";
    Button->Left = 933;
    Button->Top = 2;
    Button->Width = 100;
    Button->Height = 31;
    Button->Align = ui::TAlign::Right;
    Button->Font = {"MS Sans Serif", 8};

    Edit = Add<TWVEdit>(Panel1);
    Edit->Left = 2;
    Edit->Top = 2;
    Edit->Width = 931;
    Edit->Height = 31;
    Edit->Align = ui::TAlign::Client;
    Edit->Text = "";
    Edit->ReadOnly = 1; // editable
    Edit->Color = ui::ColorWindow;
    Edit->Font = {"MS Sans Serif", 8};
    Edit->AccessibleName = "Destination folder";

    Dir = Add<TWVDir>();

    FormatStr = Add<TWVFormatStr>();
    // %1 stands for Str1, which is linked below to Dir->TempDir: "/tmp/" gives "/tmp/UnZIPTMP".
    // The mask adds no separator, so the folder has to bring its own.
    FormatStr->Mask = "%1UnZIPTMP";
    FormatStr->Count = 2;

    Timer = Add<TWVTimer>();
    Timer->Interval = 200;
    Timer->AutoStop = 1;
    Timer->Enabled = true;

    Browse = Add<TWVBrowse>(parentWindow);
    Browse->Title = "Select dir unpack zip archive";

    EditMulti->Host = host;
    EditMulti->Owner = this;

    LinkData(EditMulti->Var1, Edit, &TWVEdit::Text);
    Link(EditMulti->doWork1, Edit, &TWVEdit::doText);
    Link(Button->onClick, Browse, &TWVBrowse::doBrowse);
    Link(FormatStr->onFString, Edit, &TWVEdit::doText);
    LinkData(FormatStr->Str1, Dir, &TWVDir::TempDir);
    Link(Timer->onTimer, FormatStr, &TWVFormatStr::doString);
    Link(Browse->onBrowse, Edit, &TWVEdit::doText);

    // Panel is the base class's member; it gets the outermost control of the row, the one that
    // holds the others.
    Panel = Panel1;
}

TClassChildPanel_180D330::~TClassChildPanel_180D330()
{
    FreeElements(); // Browse first, Panel last
}

// The archive row: create, configure, link; free in reverse.
#include "wvChildPanel_180D280.h"

// Builds the row with the archive path, its buttons and the progress bar, and joins it to the main
// container through the connector. The path box is the centre: a file picked in the dialog or a
// text sent from outside lands in it, and its change event tells the host. Progress, the Cancel
// button's visibility and requests to open the dialog come in from the host; the two extraction
// buttons only send events out.
TClassChildPanel_180D280::TClassChildPanel_180D280(TWVMultiElement* host, core::TContainer* parent,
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
    Panel1->ModeSp = 0;

    EditMulti = Add<TWVEditMulti>();
    // These counts must cover the highest point linked below: onEvent3, doWork6 and Var1. A point
    // above its count is ignored without a message.
    EditMulti->EventCount = 3;
    EditMulti->WorkCount = 6;
    EditMulti->VarCount = 1;

    ButtonUnZipAll = Add<TWVButton>(Panel1);
    ButtonUnZipAll->Caption = "UnZipAll to folder";
    ButtonUnZipAll->Left = 933;
    ButtonUnZipAll->Top = 2;
    ButtonUnZipAll->Width = 100;
    ButtonUnZipAll->Height = 31;
    ButtonUnZipAll->Align = ui::TAlign::Right;
    ButtonUnZipAll->Font = {"MS Sans Serif", 8};

    ButtonLoad = Add<TWVButton>(Panel1);
    ButtonLoad->Caption = "Load ZIP archive";
    ButtonLoad->Left = 933;
    ButtonLoad->Top = 2;
    ButtonLoad->Width = 100;
    ButtonLoad->Height = 31;
    ButtonLoad->Align = ui::TAlign::Right;
    ButtonLoad->Font = {"MS Sans Serif", 8};

    Edit = Add<TWVEdit>(Panel1);
    Edit->Left = 2;
    Edit->Top = 2;
    Edit->Width = 931;
    Edit->Height = 31;
    Edit->Align = ui::TAlign::Client;
    Edit->Text = "";
    Edit->ReadOnly = 0; // 0 is read-only
    Edit->Color = ui::ColorWindow;
    Edit->Font = {"MS Sans Serif", 8};
    Edit->ModeSp = 0;
    Edit->AccessibleName = "Archive path";

    ODialog = Add<TWVODialog>(parentWindow);
    // Descriptions and patterns alternate between the bars. The extensions in brackets are only
    // display text, so a new one has to be added twice, here and in the pattern list.
    ODialog->Filter =
        "ZIP archives (*.zip, *.jar, *.war, *.ear, *.apk, *.aar, *.whl, *.epub, *.docx, *.xlsx, "
        "*.pptx, *.odt, *.ods, *.odp, *.xpi, *.cbz)|"
        "*.zip;*.jar;*.war;*.ear;*.apk;*.aar;*.whl;*.epub;*.docx;*.xlsx;*.pptx;*.odt;*.ods;*.odp;*.xpi;*.cbz|"
        "All files (*)|*";
    ODialog->Title = "Open Dialog";
    ODialog->InitialDir = ".";
    ODialog->FileName = "";

    ProgressBar = Add<TWVProgressBar>(Panel1);
    ProgressBar->Left = 40;
    ProgressBar->Top = 40;
    ProgressBar->Width = 100;
    ProgressBar->Height = 20;
    ProgressBar->Align = ui::TAlign::Right;
    ProgressBar->Color = ui::ColorButtonShadow;

    // Shown only while an extraction runs, left of the progress bar.
    ButtonCancel = Add<TWVButton>(Panel1);
    ButtonCancel->Caption = "Cancel";
    ButtonCancel->Left = 933;
    ButtonCancel->Top = 2;
    ButtonCancel->Width = 75;
    ButtonCancel->Height = 31;
    ButtonCancel->Align = ui::TAlign::Right;
    ButtonCancel->Font = {"MS Sans Serif", 8};
    ButtonCancel->Visible = false;

    // Both must be set before the constructor ends: the host takes ownership of this container
    // through Owner, and events leave through Host.
    EditMulti->Host = host;
    EditMulti->Owner = this;

    Link(EditMulti->doWork1, ProgressBar, &TWVProgressBar::doPosition);
    Link(EditMulti->doWork2, ProgressBar, &TWVProgressBar::doMax);
    Link(EditMulti->doWork3, ProgressBar, &TWVProgressBar::doStateMarquee);
    Link(EditMulti->doWork4, ButtonCancel, &TWVWindow::doVisible);
    Link(EditMulti->doWork5, Edit, &TWVEdit::doText);
    Link(EditMulti->doWork6, ODialog, &TWVODialog::doExecute);
    // The method's name decides where the click leaves: onEvent3 here, onEvent2 for UnZipAll. The
    // last number does not choose the point.
    Link(ButtonCancel->onClick, EditMulti, &TWVEditMulti::onEvent3, 2);
    // The host reads the path by pulling, so it gets the box's text as it is at that moment.
    LinkData(EditMulti->Var1, Edit, &TWVEdit::Text);
    Link(ButtonUnZipAll->onClick, EditMulti, &TWVEditMulti::onEvent2, 1);
    Link(ButtonLoad->onClick, ODialog, &TWVODialog::doExecute);
    Link(Edit->onChange, EditMulti, &TWVEditMulti::onEvent1, 0);
    // The dialog does not report to the host itself. It fills the box, whose onChange then sends
    // onEvent1, the same way as for a path arriving by doWork5.
    Link(ODialog->onExecute, Edit, &TWVEdit::doText);

    // A second pointer to the same element, for code that knows only the base class; Panel1 is
    // still freed once, with the other elements.
    Panel = Panel1;
}

TClassChildPanel_180D280::~TClassChildPanel_180D280()
{
    FreeElements(); // ButtonCancel first, Panel last
}

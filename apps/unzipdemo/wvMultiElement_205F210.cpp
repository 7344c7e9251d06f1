// The lister's table filler: create, configure, link; free in reverse.
#include "wvMultiElement_205F210.h"

// Turns one block of detail lines into separate table rows. The hub passes the incoming text on
// three ways: into the string list, out as the clear event, and to the enumerator, which pulls the
// list's array and sends each item out. The text must be stored and the table cleared before the
// enumeration starts.
TClassMultiElement_205F210::TClassMultiElement_205F210(TWVMultiElement* host, core::TContainer* parent,
                                                       TWVWindow* parentWindow)
    : TClassMultiBase(host, parent, parentWindow)
{
    EditMulti = Add<TWVEditMulti>();
    EditMulti->WorkCount = 1;
    EditMulti->EventCount = 2;

    StrList = Add<TWVStrList>();
    StrList->FileName = "";

    Hub = Add<TWVHub>();
    Hub->OutCount = 3;

    ArrayEnum = Add<TWVArrayEnum>();

    EditMulti->Host = host;
    EditMulti->Owner = this;

    Link(EditMulti->doWork1, Hub, &TWVHub::doEvent1, 0);
    Link(Hub->onEvent1, StrList, &TWVStrList::doText, 3);
    Link(Hub->onEvent2, EditMulti, &TWVEditMulti::onEvent2, 1);
    Link(Hub->onEvent3, ArrayEnum, &TWVArrayEnum::doEnum, 0);
    Link(ArrayEnum->onItem, EditMulti, &TWVEditMulti::onEvent1, 0);
    LinkData(ArrayEnum->Array, StrList, &TWVStrList::Array, 2);
}

TClassMultiElement_205F210::~TClassMultiElement_205F210()
{
    FreeElements(); // ArrayEnum first, EditMulti last
}

// The element base: start-call registration and its clean-up.
#include "core/Element.h"

#include "core/Runtime.h"

namespace core {

TElement::~TElement()
{
    TStartList::Forget(this);
}

void TElement::RegisterStart(std::function<void()> call)
{
    TStartList::Register(this, std::move(call));
}

} // namespace core

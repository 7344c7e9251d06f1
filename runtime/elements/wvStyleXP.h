// StyleXP: a plain object kept for the containers' element lists; the visual
// styles come from the program's manifest. No settings, no points.
#pragma once
#include "core/Element.h"

class TWVStyleXP : public core::TElement {};

/*
 * Declares the Point class description, defined with commands that have no handlers.
 */
#pragma once

#include "component/class_description.h"

namespace pelo {

extern const ClassDescription kPointClass;

}  // namespace pelo

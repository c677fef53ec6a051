/*
 * Makes this build use the text rows marked Posix.
 */
#include "lang/lang_strings.h"

TextPlatform ThisTextPlatform() { return TextPlatform::Posix; }

#pragma once
// Everything the game needs from the UI toolkit in one include.

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

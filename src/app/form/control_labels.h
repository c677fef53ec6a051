#pragma once

// Which label names which control, so a screen reader announces each box and list by its label.

#include "app/form/window_layout.h"

struct ControlLabel {
  ControlId label;
  ControlId control;
};

inline constexpr ControlLabel kControlLabels[] = {
    {ControlId::lUser, ControlId::eUser},         {ControlId::lPassword, ControlId::ePassword},
    {ControlId::lServer, ControlId::cbServer},    {ControlId::lWindowSize, ControlId::cbWindowSize},
    {ControlId::lLanguage, ControlId::cbLang},    {ControlId::lColor, ControlId::cbColor},
    {ControlId::lKeys, ControlId::cbKeys},
};

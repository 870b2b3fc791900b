// SPDX-License-Identifier: MIT
// The player's settings in a file of the user's configuration folder
// (settings_place.h: $XDG_CONFIG_HOME/skylance/settings, else
// ~/.config/skylance/settings; platform/common/settings_text.h tells the
// format).
#pragma once

#include "platform/common/settings_text.h"

namespace platform::settings_file {

// The settings of this run: read from the file at the first call (a line
// that does not fit is reported once on the standard error and left out;
// no file: the defaults).
settings::Settings& current();

// Whether there was no settings file when this run started (the first
// start).
bool first_start();

// Writes the settings where they differ from what the file holds: to a
// new file of this run's own beside it, then renamed over it, so that the
// file is never half-written; of a file that was there only the lines of
// the settings that changed are rewritten. A file longer than any settings
// file (read only in part) is never written over. The folder is made when
// first needed.
void save();

}  // namespace platform::settings_file

#pragma once

#include "platform/FilePath.h"

#include <vector>

// The folders the system names for a program, as it gives them at each call.

// The folder of the running executable; empty when the system does not tell.
FilePath ExecutableFolder();

// The folder where this user's programs keep their settings, each in a folder of its own.
FilePath UserConfigFolder();

// The folders where administrators keep programs' default settings, most important first.
std::vector<FilePath> SystemConfigFolders();

#pragma once

#include <string>

// A call into the browser that fails leaves its reason in Module.browserFailure, from the
// JavaScript of an EM_JS block (`Module['browserFailure'] = e` in its catch): an exception, whose
// message is the text, or a text of its own. Taken here once, as UTF-8; empty when none was left
// or it has no text.
std::string TakeBrowserFailure();

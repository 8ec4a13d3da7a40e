#pragma once

// The program prints nothing in normal use. The toolkit's messages are held back (the last few,
// in memory) and shown on stderr only when the toolkit gives up, for example when there is no
// display or no platform plugin; the program then exits with status 1 instead of aborting.
void RouteToolkitMessages();

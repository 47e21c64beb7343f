// Dispatch ids of the browser's events (DWebBrowserEvents2), as its sinks see them.
#pragma once

#define DISPID_DOWNLOADCOMPLETE 104
#define DISPID_BEFORENAVIGATE2 250
#define DISPID_ONQUIT 253
#define DISPID_DOCUMENTCOMPLETE 259

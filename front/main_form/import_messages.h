#pragma once
// Where the messages of an interactive import go: the "Import" notice window that the program with a
// window installs. Without one (service mode, no window) the lines go to standard error.
#include <string>

namespace nv {

class TImportMessageSink {
public:
    virtual ~TImportMessageSink() = default;
    // Adds a line (the window is created and shown when there is none); the line's index.
    virtual int AddLine(const std::string& text) = 0;
    // The import has ended: the window's close button is enabled and the window comes to the front.
    virtual void ImportFinished() = 0;
};

// nullptr restores the default; the caller keeps the object alive.
void SetImportMessageSink(TImportMessageSink* sink);
TImportMessageSink* ImportMessageSink();

// The shared resources of the main program's windows: here, the sink of import messages.
struct TResModule1 {
    // Adds text as a line of the import message window; isError is not looked at. The line's index.
    static int ImportMsgFunction(const std::string& text, bool isError);
    // The end of an interactive import (see TImportMessageSink::ImportFinished).
    static void ImportFinished();
};

}  // namespace nv

#pragma once
// What a child window may ask of the main window that made it: the main
// progress bar and the status text. GUI thread only; the calls return at once.
#include <QString>

namespace kelvo::ui {

class ChildHost
{
public:
    virtual ~ChildHost() = default;

    virtual void childProgressStart(int maximum) = 0;
    virtual void childProgressStep() = 0;
    // Hides the bar unless a reading session still shows its own progress.
    virtual void childProgressEnd() = 0;
    virtual void childStatus(const QString &text) = 0;
};

} // namespace kelvo::ui

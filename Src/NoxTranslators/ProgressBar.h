// Progress of one run (a file read or written): start with a total, updates
// with a position, stop. An update that answers false asks the reader to stop.
#pragma once

#include "NoxExport.h"

using ProgressInitCallback = void (*)(int total);
using ProgressUpdateCallback = bool (*)(int position);
using ProgressStopCallback = void (*)();

class NOX_EXPORT ProgressBar {
public:
    ProgressBar() = default;
    ProgressBar(const ProgressBar&) = default;
    ProgressBar& operator=(const ProgressBar&) = default;
    virtual ~ProgressBar();

    void initProgressBarCB(ProgressInitCallback init, ProgressUpdateCallback update, ProgressStopCallback stop);

protected:
    void initProgressBar(int total);
    bool updateProgressBar(int position);
    void stopProgressBar();

private:
    ProgressInitCallback m_init = nullptr;
    ProgressUpdateCallback m_update = nullptr;
    ProgressStopCallback m_stop = nullptr;
    bool m_started = false;
    int m_total = 0;
};

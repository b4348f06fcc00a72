#include "ProgressBar.h"

ProgressBar::~ProgressBar()
{
    stopProgressBar();
}

void ProgressBar::initProgressBarCB(ProgressInitCallback init, ProgressUpdateCallback update,
                                    ProgressStopCallback stop)
{
    m_init = init;
    m_update = update;
    m_stop = stop;
}

void ProgressBar::initProgressBar(int total)
{
    m_total = total;
    if (m_init && !m_started) {
        m_init(total);
        m_started = true;
    }
}

bool ProgressBar::updateProgressBar(int position)
{
    if (!m_update || !m_started || m_total == 0)
        return true;
    return m_update(position);
}

void ProgressBar::stopProgressBar()
{
    if (m_stop && m_started) {
        m_stop();
        m_started = false;
    }
}

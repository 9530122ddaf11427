// Lumorin's download of the equaliser into a receiver, as the window runs it:
// the exchange runs on a thread of its own, so the window keeps painting
// while it waits for echoes (and through the fixed pauses); the status texts
// come back to the window in order. Commands that would start a second
// exchange or change the bank under it are refused until it ends.
#include "eqtool/mainwindow.h"

#include "eqtool/download/eqdownload.h"

#include <QMetaObject>
#include <QPointer>

bool TForm1::StartDownload(int address, int slot)
{
    if (m_downloading || fit.isRunning())
        return false;
    WaitForDownload();

    // Single-precision copies of the bank, taken now: what is sent is the
    // bank as it stood when the command was given.
    eqdownload::SectionFloats fc {}, bw {}, gain {};
    for (int n = 0; n < eqdownload::kSections; ++n) {
        const auto i = static_cast<std::size_t>(n);
        fc[i] = static_cast<float>(model.bank[n].filterFc);
        bw[i] = static_cast<float>(model.bank[n].filterBw);
        gain[i] = static_cast<float>(model.bank[n].filterGain);
    }

    m_downloading = true;
    updateCommandStates();
    QPointer<TForm1> self(this);
    m_downloadThread = std::thread([self, address, slot, fc, bw, gain] {
        eqdownload::EqDownloader downloader([self](const std::string &text) {
            QMetaObject::invokeMethod(
                self.data(), [self, text] { if (self) self->showStatus(text); }, Qt::QueuedConnection);
        });
        downloader.DownloadEqToReceiver(address, slot, fc, bw, gain);
        QMetaObject::invokeMethod(
            self.data(), [self] { if (self) self->downloadEnded(); }, Qt::QueuedConnection);
    });
    return true;
}

void TForm1::WaitForDownload()
{
    if (m_downloadThread.joinable())
        m_downloadThread.join();
}

void TForm1::downloadEnded()
{
    WaitForDownload();
    m_downloading = false;
    updateCommandStates();
    if (onDownloadFinished)
        onDownloadFinished();
}

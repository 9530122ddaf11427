// Lumorin's download of the equaliser into a receiver, as the window runs it:
// the exchange runs on a thread of its own, so the window keeps painting
// while it waits for echoes (and through the fixed pauses); the status texts
// come back to the window in order. Commands that would start a second
// exchange or change the bank under it are refused until it ends.
#include "eqtool/mainwindow.h"

#include "eqtool/download/eqdownload.h"

#include <QMetaObject>
#include <QPointer>

#include <vector>

namespace {

struct DownloadJob {
    int slot = 9;
    eqdownload::SectionFloats fc {}, bw {}, gain {};
};

} // namespace

bool TForm1::StartDownload(int address, int slot)
{
    // Single-precision copies of the bank, taken now: what is sent is the
    // bank as it stood when the command was given.
    DownloadJob job;
    job.slot = slot;
    for (int n = 0; n < eqdownload::kSections; ++n) {
        const auto i = static_cast<std::size_t>(n);
        job.fc[i] = static_cast<float>(model.bank[n].filterFc);
        job.bw[i] = static_cast<float>(model.bank[n].filterBw);
        job.gain[i] = static_cast<float>(model.bank[n].filterGain);
    }
    return startDownloads(address, std::vector<DownloadJob> {job});
}

bool TForm1::StartGroupDownload(int address)
{
    // Slots 0..9 in turn, each from its group slot's parameters; afterwards
    // the bank holds slot 9's parameters (its responses and curves are left
    // as they were).
    std::vector<DownloadJob> jobs;
    for (int slot = 0; slot < eqcore::kGroupSlots; ++slot) {
        DownloadJob job;
        job.slot = slot;
        const auto s = static_cast<std::size_t>(slot);
        for (int n = 0; n < eqdownload::kSections; ++n) {
            const auto i = static_cast<std::size_t>(n);
            job.fc[i] = static_cast<float>(projectGroup.groupFc[s][i]);
            job.bw[i] = static_cast<float>(projectGroup.groupBw[s][i]);
            job.gain[i] = static_cast<float>(projectGroup.groupGain[s][i]);
        }
        jobs.push_back(job);
    }
    if (!startDownloads(address, jobs))
        return false;
    const auto last = static_cast<std::size_t>(eqcore::kGroupSlots - 1);
    for (int n = 0; n < eqdownload::kSections; ++n) {
        const auto i = static_cast<std::size_t>(n);
        model.bank[n].filterFc = projectGroup.groupFc[last][i];
        model.bank[n].filterBw = projectGroup.groupBw[last][i];
        model.bank[n].filterGain = projectGroup.groupGain[last][i];
    }
    return true;
}

template <typename Jobs>
bool TForm1::startDownloads(int address, const Jobs &jobs)
{
    if (m_downloading || fit.isRunning())
        return false;
    WaitForDownload();

    m_downloading = true;
    updateCommandStates();
    QPointer<TForm1> self(this);
    m_downloadThread = std::thread([self, address, jobs] {
        eqdownload::EqDownloader downloader([self](const std::string &text) {
            QMetaObject::invokeMethod(
                self.data(), [self, text] { if (self) self->showStatus(text); }, Qt::QueuedConnection);
        });
        std::vector<eqdownload::SlotResult> results;
        for (const DownloadJob &job : jobs)
            results.push_back({job.slot, downloader.DownloadEqToReceiver(address, job.slot, job.fc, job.bw, job.gain)});
        // A group ends with one line over all its slots; a single download's
        // own final text already says what became of it.
        if (results.size() > 1) {
            const std::string summary = eqdownload::GroupDownloadStatus(results);
            QMetaObject::invokeMethod(
                self.data(), [self, summary] { if (self) self->showStatus(summary); }, Qt::QueuedConnection);
        }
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
    GroupDownload1->setText(QStringLiteral("Download"));
    updateCommandStates();
    if (onDownloadFinished)
        onDownloadFinished();
}

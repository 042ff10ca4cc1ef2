// Both interfaces on one port: the parts put together, and their stop.
#include "SoapServer.h"
#include "AdminAnswers.h"
#include "Clock.h"
#include "DataFolder.h"
#include "EventLoop.h"
#include "Listener.h"
#include "ServerLog.h"
#include "SoapWorker.h"
#include "WorkQueue.h"

#include "OrvelaDataIOrvelaDataService.h"

#include <atomic>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace orvela::server {

namespace {

std::atomic<bool> g_stop{false};

} // namespace

void SoapServer::requestStop()
{
    g_stop.store(true);
}

void SoapServer::setLogRotation(const QString &path, qint64 maxBytes)
{
    orvela::server::setLogRotation(path, maxBytes);
}

int SoapServer::removeStrayPartFiles(const QString &dataDir)
{
    return orvela::server::removeStrayPartFiles(dataDir);
}

int SoapServer::run()
{
    QString error;
    const int listener = listenOn(m_options.host, m_options.port, error);
    if (listener < 0) {
        logLine(QString("orvela-service: não foi possível escutar em %1:%2: %3")
                    .arg(m_options.host)
                    .arg(m_options.port)
                    .arg(error));
        return 2;
    }
    if (const int removed = removeStrayPartFiles(m_options.service.dataDir))
        logLine(QString("orvela-service: %1 ficheiros temporários deixados por uma interrupção removidos")
                    .arg(removed));
    logLine(QString("orvela-service: a escutar em %1:%2 (dados em %3%4)")
                .arg(m_options.host)
                .arg(boundPort(listener))
                .arg(m_options.service.dataDir, m_options.service.maintenance ? ", manutenção ativa" : ""));

    // Requests and replies of megabytes come and go: buffers that large get pages of their own,
    // given back when freed, instead of staying in the workers' heaps after a burst.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    struct soap *master = soap_new1(SOAP_C_UTFSTRING);
    const int threads = std::max(1, m_options.threads);
    WorkQueue jobs(m_options.requestMemory / 2);
    Results results;
    std::vector<std::unique_ptr<SoapWorker>> workers;
    for (int i = 0; i < threads; ++i) {
        const WorkQueue::Role role = threads <= 2 ? WorkQueue::Role::Any
                                     : i < 2      ? WorkQueue::Role::Foreground
                                                  : WorkQueue::Role::Background;
        workers.push_back(std::make_unique<SoapWorker>(master, m_options, jobs, results, role));
        workers.back()->start();
    }
    const SteadyClock clock;
    {
        EventLoop network(m_options, jobs, results, clock, g_stop);
        network.listen(listener);
        AdminAnswers admin(m_options, network);
        network.setLocalAnswer([&admin](const Job &j) { return admin.answer(j); });
        network.run();
        logLine("orvela-service: a terminar");
        network.shutDown();
        ::close(listener);
    }
    // The queue is closed: each worker ends once the request in its hands is served.
    for (auto &w : workers)
        w->join();
    workers.clear();
    soap_destroy(master);
    soap_end(master);
    soap_free(master);
    return 0;
}

} // namespace orvela::server

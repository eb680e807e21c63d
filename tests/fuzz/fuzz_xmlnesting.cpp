// Differential target: the nesting guard's depth against the depth TinyXML reaches when it
// parses the same text. The first byte picks the encoding the parser is told; the rest is the
// document. Any difference aborts. Run from the build folder:
//   fuzz/fuzz_xmlnesting -max_len=300000 -dict=<src>/tests/fuzz/xmlnesting.dict <corpus dir>
#include "xmlnesting.h"

#include <tinyxml.h>

#include <pthread.h>

#include <climits>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Elements on the deepest path of the tree the parser built (it keeps what it read before an
// error), walked without recursion.
int treeDepth(const TiXmlDocument &doc)
{
    int best = 0;
    int depth = 0; // elements on the path above n
    const TiXmlNode *n = doc.FirstChild();
    while (n) {
        const int here = depth + (n->ToElement() ? 1 : 0);
        if (here > best)
            best = here;
        if (n->FirstChild()) {
            depth = here;
            n = n->FirstChild();
            continue;
        }
        while (n) {
            if (n->NextSibling()) {
                n = n->NextSibling();
                break;
            }
            n = n->Parent();
            if (!n || n == &doc) {
                n = nullptr;
                break;
            }
            depth -= n->ToElement() ? 1 : 0;
        }
    }
    return best;
}

struct Job
{
    const std::string *text;
    TiXmlEncoding encoding;
    int depth;
};

void parse(Job *job)
{
    TiXmlDocument *doc = new TiXmlDocument;
    doc->Parse(job->text->c_str(), nullptr, job->encoding);
    job->depth = treeDepth(*doc);
    delete doc; // deletes recursively: on the same stack
}

// Deep documents go to one worker thread with room for them, made once: a thread per input
// would cost more than the parse.
class DeepWorker
{
public:
    DeepWorker()
    {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, size_t(1) << 30);
        if (pthread_create(&m_thread, &attr, &DeepWorker::main, this) != 0)
            std::abort();
        pthread_attr_destroy(&attr);
    }
    void run(Job *job)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_job = job;
        m_wake.notify_all();
        m_done.wait(lock, [this] { return m_job == nullptr; });
    }

private:
    static void *main(void *self)
    {
        auto *w = static_cast<DeepWorker *>(self);
        std::unique_lock<std::mutex> lock(w->m_mutex);
        for (;;) {
            w->m_wake.wait(lock, [w] { return w->m_job != nullptr; });
            parse(w->m_job);
            w->m_job = nullptr;
            w->m_done.notify_all();
        }
        return nullptr;
    }

    pthread_t m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    Job *m_job = nullptr;
};

int parsedDepth(const std::string &text, TiXmlEncoding encoding, bool deep)
{
    Job job{&text, encoding, -1};
    if (!deep) {
        parse(&job);
        return job.depth;
    }
    static DeepWorker *worker = new DeepWorker; // lives as long as the process
    worker->run(&job);
    return job.depth;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    if (size < 1)
        return 0;
    static const xmlguard::Encoding guardEncodings[] = {xmlguard::Encoding::Unknown, xmlguard::Encoding::Legacy,
                                                        xmlguard::Encoding::Utf8};
    static const TiXmlEncoding parserEncodings[] = {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_LEGACY,
                                                    TIXML_ENCODING_UTF8};
    const int mode = data[0] % 3;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    const int guard = xmlguard::nestingDepth(text.c_str(), text.size(), guardEncodings[mode], INT_MAX);
    if (guard == xmlguard::Unsafe)
        return 0; // the parser would read past the end: not run
    // Above this the guard refuses at every reader's limit, and the parser, which looks up its
    // document through every level, takes time squared in the depth. A guard that counts too
    // few still shows: the parser then nests deeper than the guard said.
    if (guard > 1500)
        return 0;
    const int parsed = parsedDepth(text, parserEncodings[mode], guard > 1000);
    if (parsed != guard) {
        std::fprintf(stderr, "encoding %d: guard depth %d, parser depth %d\n", mode, guard, parsed);
        std::abort();
    }
    return 0;
}

#include "MimeStreams.h"

#include "stdsoap2.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <string_view>

namespace OrvelaMime {

namespace {

const char kPluginId[] = "orvela-mime-streams";

// A buffer that stays for the next message when its part was at most this large.
constexpr std::size_t kKeptBuffer = 4u << 20;

struct Part
{
    std::string bytes;
};

// The received parts of one message, in the order the engine opened them. A deque: the parts'
// addresses stay put while more are added.
struct Store
{
    std::deque<Part> parts;
    std::size_t used = 0;

    Part &open(std::size_t expected)
    {
        if (used == parts.size()) parts.emplace_back();
        Part &p = parts[used++];
        p.bytes.clear();
        if (expected > 0) p.bytes.reserve(expected);
        return p;
    }

    void end()
    {
        parts.resize(std::min<std::size_t>(parts.size(), 1));
        if (!parts.empty()) {
            std::string &kept = parts.front().bytes;
            if (kept.capacity() > kKeptBuffer)
                kept = std::string();
            else
                kept.clear();
        }
        used = 0;
    }
};

Store *storeOf(struct soap *soap)
{
    return static_cast<Store *>(soap_lookup_plugin(soap, kPluginId));
}

// Receiving: the engine gives the part's bytes in slices; the part's address and size are
// given to the engine when it is complete, before the engine links the part to its element.
void *openPart(struct soap *soap, void *, const char *, const char *, const char *, enum soap_mime_encoding)
{
    Store *store = storeOf(soap);
    if (!store) {
        soap->error = SOAP_EOM;
        return nullptr;
    }
    // A part is never larger than the message that carries it.
    const std::size_t expected = soap->length > 0 ? std::size_t(soap->length) : 0;
    try {
        return &store->open(expected);
    } catch (const std::bad_alloc &) {
        soap->error = SOAP_EOM;
        return nullptr;
    }
}

int writePart(struct soap *soap, void *handle, const char *bytes, std::size_t n)
{
    try {
        static_cast<Part *>(handle)->bytes.append(bytes, n);
        return SOAP_OK;
    } catch (const std::bad_alloc &) {
        return soap->error = SOAP_EOM;
    }
}

void closePart(struct soap *soap, void *handle)
{
    Part *part = static_cast<Part *>(handle);
    for (struct soap_multipart *m = soap->mime.list; m; m = m->next) {
        if (m->ptr == handle) {
            m->ptr = part->bytes.data();
            m->size = part->bytes.size();
        }
    }
    // While it is read, the part may stand on either of the engine's lists.
    for (struct soap_multipart *m = soap->mime.first; m; m = m->next) {
        if (m->ptr == handle) {
            m->ptr = part->bytes.data();
            m->size = part->bytes.size();
        }
    }
}

// Sending: the part's bytes as they lie in memory.
struct Cursor
{
    const char *next;
    std::size_t left;
};

void *openOutgoing(struct soap *soap, void *ptr, const char *, const char *, const char *)
{
    for (struct soap_multipart *m = soap->mime.first; m; m = m->next) {
        if (m->ptr == ptr) {
            auto *c = static_cast<Cursor *>(soap_malloc(soap, sizeof(Cursor)));
            if (!c) {
                soap->error = SOAP_EOM;
                return nullptr;
            }
            *c = Cursor{static_cast<const char *>(ptr), m->size};
            return c;
        }
    }
    soap->error = SOAP_EOM;
    return nullptr;
}

std::size_t readOutgoing(struct soap *, void *handle, char *buf, std::size_t len)
{
    Cursor *c = static_cast<Cursor *>(handle);
    const std::size_t n = std::min(len, c->left);
    std::memcpy(buf, c->next, n);
    c->next += n;
    c->left -= n;
    return n;
}

void closeOutgoing(struct soap *, void *) {}

void deleteStore(struct soap *, struct soap_plugin *p)
{
    delete static_cast<Store *>(p->data);
    p->data = nullptr;
}

int copyStore(struct soap *, struct soap_plugin *dst, struct soap_plugin *)
{
    dst->data = new Store;
    return SOAP_OK;
}

int createStore(struct soap *, struct soap_plugin *p, void *)
{
    p->id = kPluginId;
    p->data = new Store;
    p->fcopy = copyStore;
    p->fdelete = deleteStore;
    return SOAP_OK;
}

std::string randomBoundary()
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string b = "==";
    for (int i = 0; i < 44; ++i)
        b += alphabet[random() % (sizeof alphabet - 1)];
    return b + "==";
}

bool occursIn(const std::string &boundary, const struct soap_multipart *parts)
{
    const std::string_view b(boundary);
    for (const struct soap_multipart *m = parts; m; m = m->next) {
        if (!m->ptr) continue;
        const std::string_view bytes(m->ptr, m->size);
        if (bytes.find(b) != std::string_view::npos) return true;
    }
    return false;
}

} // namespace

void streamParts(struct soap *soap)
{
    if (!storeOf(soap)) soap_register_plugin_arg(soap, createStore, nullptr);
    soap->fmimewriteopen = openPart;
    soap->fmimewrite = writePart;
    soap->fmimewriteclose = closePart;
    soap->fmimereadopen = openOutgoing;
    soap->fmimeread = readOutgoing;
    soap->fmimereadclose = closeOutgoing;
}

void endMessage(struct soap *soap)
{
    if (Store *store = storeOf(soap)) store->end();
}

void checkBoundary(struct soap *soap)
{
    // Without streaming the engine checks the boundary itself.
    if (!storeOf(soap) || !soap->fmimeread) return;
    if (soap->mime.boundary && !occursIn(soap->mime.boundary, soap->mime.first)) return;
    std::string b;
    do
        b = randomBoundary();
    while (occursIn(b, soap->mime.first));
    soap->mime.boundary = soap_strdup(soap, b.c_str());
}

} // namespace OrvelaMime

#include "MimeAttachments.h"
#include "MimeStreams.h"

#include "stdsoap2.h"

#include <atomic>
#include <cctype>
#include <string>
#include <strings.h>

namespace OrvelaMime {

namespace {

// A Content-ID without its angle brackets and a href without its "cid:" scheme
// name the same part.
std::string bareId(std::string id)
{
    if (id.size() >= 4 && strncasecmp(id.c_str(), "cid:", 4) == 0) id.erase(0, 4);
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
    // A cid URL may percent-encode characters of the Content-ID.
    std::string out;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (id[i] == '%' && i + 2 < id.size() && isxdigit((unsigned char)id[i + 1]) &&
            isxdigit((unsigned char)id[i + 2])) {
            out += static_cast<char>(std::stoi(id.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += id[i];
        }
    }
    return out;
}

} // namespace

std::string attach(struct soap *soap, const void *data, std::size_t size, const char *contentType)
{
    static std::atomic<unsigned> counter{0};
    const std::string id = "orvela-" + std::to_string(++counter) + "@attachment";
    if (!(soap->omode & SOAP_ENC_MIME)) soap_set_mime(soap, nullptr, nullptr);
    // gSOAP writes the id as the Content-ID header value as it stands.
    const std::string contentId = "<" + id + ">";
    soap_set_mime_attachment(soap, static_cast<char *>(const_cast<void *>(data)), size, SOAP_MIME_BINARY,
                             contentType, soap_strdup(soap, contentId.c_str()), nullptr, nullptr);
    checkBoundary(soap);
    return "cid:" + id;
}

struct soap_multipart *find(struct soap *soap, const std::string &href)
{
    const std::string wanted = bareId(href);
    for (struct soap_multipart *part = soap->mime.list; part; part = part->next) {
        if (part->id && bareId(part->id) == wanted) return part;
    }
    return nullptr;
}

} // namespace OrvelaMime

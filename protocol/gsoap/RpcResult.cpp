// The result element of a relaxed response reader (see relax_result.cmake).

#include "stdsoap2.h"

#include <cstring>

namespace {
const char *const RpcNamespace = "http://www.w3.org/2003/05/soap-rpc";
} // namespace

// The tag to match for the result: any (NULL). When the next element is the SOAP 1.2
// rpc:result, which only names the result element, it is skipped first, so that the
// element read as the result is the one it names, whatever comes first.
const char *orvela_result_tag(struct soap *soap)
{
    if (soap_peek_element(soap) != SOAP_OK) return nullptr;
    const char *colon = std::strchr(soap->tag, ':');
    const char *local = colon ? colon + 1 : soap->tag;
    const char *ns = soap_current_namespace_tag(soap, soap->tag);
    if (std::strcmp(local, "result") == 0 && ns && std::strcmp(ns, RpcNamespace) == 0) {
        // As the runtime skips an unknown element: the peeked tag is taken, then its content.
        soap->peeked = 0;
        if (!soap->body || soap_ignore(soap) == SOAP_OK) soap->error = SOAP_OK;
    }
    return nullptr;
}

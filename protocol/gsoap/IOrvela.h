// File service of the municipality's Orvela server, as a gSOAP interface header.
//
// soapcpp2 runs on this file at build time (see protocol/CMakeLists.txt) with
// -1 -t -j -n -qOrvelaFile and produces, in the build tree:
//   OrvelaFileIOrvelaProxy.h    class OrvelaFile::IOrvelaProxy    (client)
//   OrvelaFileIOrvelaService.h  class OrvelaFile::IOrvelaService  (server skeleton)
//   OrvelaFileH.h               serializers, fs__Attachment, request/response structs
//
// SOAP 1.1, RPC style, SOAP encoding, SOAPAction "urn:OrvelaIntf-IOrvela#<operation>".
// Documents travel as SOAP-with-Attachments MIME parts (multipart/related, the
// envelope first); the parameter or result element only carries href="cid:<id>".
// Sender: soap_set_mime(soap, NULL, NULL) and soap_set_mime_attachment(...) with the
// same id. Receiver: find the part in soap->mime.list whose id matches the href.
// (A struct with __ptr/__size/id/type/options would make gSOAP send DIME, which the
// peer does not speak.)

//gsoap fs service name:      IOrvela
//gsoap fs service namespace: urn:OrvelaIntf-IOrvela
//gsoap fs service style:     rpc
//gsoap fs service encoding:  encoded
//gsoap fs schema namespace:  urn:OrvelaIntf-IOrvela

//gsoap fs service method-action: UploadFile        "urn:OrvelaIntf-IOrvela#UploadFile"
//gsoap fs service method-action: UploadFileCopia   "urn:OrvelaIntf-IOrvela#UploadFileCopia"
//gsoap fs service method-action: DownloadFile      "urn:OrvelaIntf-IOrvela#DownloadFile"
//gsoap fs service method-action: DownloadFileCopia "urn:OrvelaIntf-IOrvela#DownloadFileCopia"

#include <string>

// A reference to a MIME part of the same message: href is "cid:" + the part's id.
class fs__Attachment
{
  public:
    @std::string href;
};

int fs__UploadFile(std::string afilename, std::string NIF, std::string Tipo, fs__Attachment afile, bool &return_);
int fs__UploadFileCopia(std::string afilename, std::string NIF, std::string Tipo, int Copia, fs__Attachment afile,
                        bool &return_);
// The downloads' response wrappers are spelt out: a class returned by reference
// would itself become the response element.
struct fs__DownloadFileResponse
{
    fs__Attachment return_;
};
struct fs__DownloadFileCopiaResponse
{
    fs__Attachment return_;
};

int fs__DownloadFile(std::string afilename, std::string NIF, std::string Tipo, struct fs__DownloadFileResponse &result);
int fs__DownloadFileCopia(std::string afilename, std::string NIF, std::string Tipo, int Copia,
                          struct fs__DownloadFileCopiaResponse &result);
